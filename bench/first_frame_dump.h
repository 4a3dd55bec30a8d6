// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Bench builds only: with DASHBOARD_FIRST_FRAME_DUMP=<file> the program writes the widgets of its
// first frame as JSON to that file and ends, for bench_replica_window to rebuild without logic.
// Returns false (and does nothing) when the variable is not set.
bool installFirstFrameDump(QWidget* window);

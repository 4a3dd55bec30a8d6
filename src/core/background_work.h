// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// Work on the global thread pool (a status query, a picture being decoded) never holds up the end
// of the program, although the application object waits for it when it is destroyed. Called at the
// very end, once the program's own objects are gone: while such work still runs, this runs
// lastDuties, flushes the standard streams and ends the process with code at once. Returns when
// nothing runs there; work that was queued and not started yet is dropped either way.
void endNowIfBackgroundWorkRuns(int code, const std::function<void()>& lastDuties);

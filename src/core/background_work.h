// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

// The end of the program, called once its own objects are gone and everything is written: runs
// lastDuties, flushes the standard streams and ends the process with code at once. The
// application object is not destroyed: it would wait for the work on Qt's thread pools, among
// them host name lookups that a slow name server holds for many seconds each, and for pooled work
// of ours (a status query, a picture being decoded). Work that was queued and not started yet is
// dropped.
[[noreturn]] void endProgramNow(int code, const std::function<void()>& lastDuties);

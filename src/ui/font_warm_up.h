// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Where Qt takes its fonts from fontconfig (Linux and the BSDs), reading fontconfig's configuration
// and then Qt's list of the installed fonts is the largest single step before the first frame. A
// thread does both while the application object and the window are being built: fontconfig at
// once, Qt's list once the application object exists.
//
// One object, made first thing in main(); it waits for the thread when it goes. Nothing may measure
// or draw text before wait() has returned: fontconfig would read everything a second time.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // The application object exists: Qt's font list may be read.
    static void applicationReady();
    // Returns once the fonts are read; at once where nothing was started (other systems, tests).
    static void wait();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_applicationReady = false;
    bool m_abandoned = false;
    std::thread m_thread;
};

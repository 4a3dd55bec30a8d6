// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct xcb_connection_t;

// A private X server for the benchmark: a black root and no window manager, so that a window shows
// exactly what its program drew and nothing else draws in between.
class XvfbServer {
public:
    // `screen` as Xvfb takes it: "<width>x<height>x<depth>". Throws std::runtime_error when the
    // server does not come up.
    explicit XvfbServer(const std::string& screen);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// What the watcher saw of one program's start.
struct ScreenFrame {
    bool seen = false;
    std::string failure;
    double ms = 0;           // from the start of the process to the damage report of the first frame
    double mapMs = 0;        // from the start of the process to the map of its window
    int blankReports = 0;    // damage reports before it whose window image was still blank
    int unreadable = 0;      // damage reports whose window image could not be read
    double checkMs = 0;      // time spent reading window images
    double afterCheckMs = 0; // how late the reports after a blank one may be, at most
};

// Watches the X server from outside the measured program: every new top-level window gets a damage
// tracker; at each damage report the window image is read back and classified, and the first report
// after which the window no longer shows the blank server background is the first frame on screen.
class ScreenWatcher {
public:
    explicit ScreenWatcher(const std::string& display); // throws std::runtime_error
    ~ScreenWatcher();
    ScreenWatcher(const ScreenWatcher&) = delete;
    ScreenWatcher& operator=(const ScreenWatcher&) = delete;

    // The descriptor of the X connection, for a forked child to close.
    int fd() const;

    // Waits for the first frame of `child`, started at `started`. With `needDetail` a uniformly
    // filled window does not count yet: the frame must show something (text, borders).
    ScreenFrame waitForFirstFrame(pid_t child, std::chrono::steady_clock::time_point started, bool needDetail,
                                  std::chrono::milliseconds timeout);

    // While developing: the window image of each first frame found is saved as PNG under this stem
    // ("<stem>-<n>.png"); empty saves nothing.
    void setSnapshotStem(const std::string& stem) { m_snapshotStem = stem; }

    // After a child ended: waits until the server has destroyed all its windows, so that the next run
    // starts from an empty screen.
    bool waitForEmptyScreen(std::chrono::milliseconds timeout);

private:
    enum class Look { Blank, Uniform, Detailed, Unreadable };
    // `x`, `y`: the window's place on the screen; only its part on the screen can be read back.
    Look look(std::uint32_t window, int x, int y, int width, int height);
    void saveSnapshot(const std::string& suffix);
    void drainEvents();

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    std::uint8_t m_damageEvent = 0;
    std::uint8_t m_damageOpcode = 0;
    std::uint32_t m_blankPixel = 0;
    std::string m_snapshotStem;
    int m_snapshots = 0;
    std::vector<std::uint8_t> m_lastImage; // kept only for snapshots
    int m_lastWidth = 0;
    int m_lastHeight = 0;
};

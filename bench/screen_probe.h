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
    double ms = 0;         // from the start of the process to the damage report of the first frame
    double mapMs = 0;      // from the start of the process to the map of its window
    int blankReports = 0;  // damage reports before it whose window image was still blank
    int unreadable = 0;    // damage reports whose window image could not be read
    bool fullRead = false; // found only by reading the whole image, after its rows looked blank
    double checkMs = 0;    // the longest read of a window image at a damage report
};

// Watches the X server from outside the measured program: every new top-level window gets a damage
// tracker; at each damage report the window image is read back and classified, and the first report
// after which the window no longer shows the blank server background is the first frame on screen.
// A report reads every fourth row only, so that the check hardly holds the server up; when those rows
// look blank and nothing more is drawn for a while, the whole image decides (no report since means
// nothing changed since the rows were read).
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
    struct Area {
        std::uint32_t window;
        int x, y, width, height; // the window's place on the screen
    };
    // Every `rowStep`th row of the part of the window on the screen (only that part can be read back).
    Look look(const Area& area, int rowStep);
    void saveSnapshot(const Area& area, const std::string& suffix);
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
};

// SPDX-License-Identifier: MIT
#include "screen_probe.h"

#include <QImage>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Measures from outside a program when its first drawn window reaches the screen. The server class
// forks Xvfb and learns its display number through a pipe, and that display string is what the
// watcher connects to. The watcher's constructor subscribes to new windows and stores the root
// colour, which every later image check compares against. Its wait loop then turns create, map and
// damage events into a timed result, reading window images back as it goes. Between runs the
// screen has to be emptied, so that leftover windows and events are not taken for the next
// program's.
double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

XvfbServer::XvfbServer(const std::string& screen) {
    int displayPipe[2];
    // Both ends close on exec by default. The child lifts that for the write end only, so the
    // server never holds the read end.
    if (pipe2(displayPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("Xvfb: no pipe");
    char logPath[] = "/tmp/bench-xvfb-XXXXXX";
    const int logFd = mkstemp(logPath);
    std::fflush(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // the server ends with the benchmark, however that ends
        // The server writes its display number to this descriptor once it accepts clients.
        const int writeFd = displayPipe[1];
        // Clears close-on-exec. Without this the descriptor would be gone after execlp and the
        // server could not report its display number.
        fcntl(writeFd, F_SETFD, 0);
        if (logFd >= 0) {
            dup2(logFd, STDERR_FILENO);
            dup2(logFd, STDOUT_FILENO);
        }
        const std::string fdText = std::to_string(writeFd);
        // -br: a black root, so that a window nobody drew on reads back as one colour.
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(), "-br",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when execlp failed. _exit leaves without running the exit handlers copied
        // from the parent, and the closing pipe tells the parent that no server came up.
        _exit(127);
    }
    // The parent must give up its write end, or read() would never report end of file after the
    // server died and the loop below would run to its deadline.
    close(displayPipe[1]);
    if (logFd >= 0)
        close(logFd);
    if (m_pid < 0) {
        close(displayPipe[0]);
        throw std::runtime_error("Xvfb: fork failed");
    }
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // The number may arrive in pieces, so only the newline marks it complete. Polling in slices of
    // 100 ms lets the deadline be checked even when nothing arrives.
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{displayPipe[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[32];
        const ssize_t got = read(displayPipe[0], buffer, sizeof buffer);
        if (got <= 0)
            break; // the server ended
        number.append(buffer, static_cast<size_t>(got));
    }
    close(displayPipe[0]);
    // Covers both a timeout and an early end of the server. The destructor does not run when a
    // constructor throws, so the child is killed and reaped here, after its log has been copied
    // into the message.
    if (number.find('\n') == std::string::npos) {
        std::string log;
        if (FILE* file = std::fopen(logPath, "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, file))
                log += line;
            std::fclose(file);
        }
        unlink(logPath);
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        throw std::runtime_error("Xvfb did not start (is the package xvfb installed?)\n" + log);
    }
    unlink(logPath);
    // Cuts the newline off: "42\n" becomes the display ":42".
    number.erase(number.find('\n'));
    m_display = ":" + number;
}

XvfbServer::~XvfbServer() {
    if (m_pid <= 0)
        return;
    // Asks politely first and gives the server up to 200 * 10 ms = 2 s to end before it is killed.
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If the loop above already reaped the child, this call returns -1 rather than 0, so no signal
    // goes to a process id that may have been reused.
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
}

ScreenWatcher::ScreenWatcher(const std::string& display) {
    int screenNumber = 0;
    m_connection = xcb_connect(display.c_str(), &screenNumber);
    // xcb_connect returns a connection object even on failure, so the error state has to be asked
    // for and a null check would not do.
    if (xcb_connection_has_error(m_connection))
        throw std::runtime_error("no connection to the X server " + display);
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // The screen number comes from the display string. ":42" names none, which gives 0 and leaves
    // the iterator on the first screen.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    m_screenWidth = screens.data->width_in_pixels;
    m_screenHeight = screens.data->height_in_pixels;

    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (!damage || !damage->present)
        throw std::runtime_error("the X server has no DAMAGE extension");
    // The server assigns these numbers at run time. Damage events are recognised by this base plus
    // XCB_DAMAGE_NOTIFY, and errors of damage requests by the opcode.
    m_damageEvent = damage->first_event;
    m_damageOpcode = damage->major_opcode;
    // The extension expects a client to announce its version before it makes other requests. Only
    // the arrival of a reply is checked, not the version in it.
    xcb_damage_query_version_reply_t* version = xcb_damage_query_version_reply(
        m_connection,
        xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr);
    if (!version)
        throw std::runtime_error("DAMAGE version query failed");
    std::free(version);

    // New top-level windows are children of the root: without a window manager nobody reparents them.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The checked form brings an error back here instead of into the event queue. Without this
    // event mask no create or map events would arrive, and no window would ever get a damage
    // tracker.
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::free(error);
        throw std::runtime_error("cannot watch the root window");
    }

    // What an undrawn window shows: the root's colour.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        m_connection, xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, 1, 1, ~0u),
        nullptr);
    if (!image || xcb_get_image_data_length(image) < 4) {
        std::free(image);
        throw std::runtime_error("cannot read the root window");
    }
    std::memcpy(&m_blankPixel, xcb_get_image_data(image), 4);
    // Keeps the 24 colour bits and drops the unused top byte, exactly as look() does, so that the
    // two values can be compared.
    m_blankPixel &= 0xffffffu;
    std::free(image);
}

ScreenWatcher::~ScreenWatcher() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

int ScreenWatcher::fd() const {
    return xcb_get_file_descriptor(m_connection);
}

// Classifies a window by comparing its pixels with the first one read. All image requests are sent
// before the first reply is awaited, so sampling many rows costs about one round trip instead of
// one per row.
ScreenWatcher::Look ScreenWatcher::look(const Area& area, int rowStep) {
    // left and top are offsets inside the window. With x = -10 and width 100 on a screen 1280
    // wide, left is 10 and width is min(100, 1290) - 10 = 90. With x = 1200 and width 200, left is
    // 0 and width is 80.
    const int left = std::max(0, -area.x);
    const int top = std::max(0, -area.y);
    const int width = std::min(area.width, m_screenWidth - area.x) - left;
    const int height = std::min(area.height, m_screenHeight - area.y) - top;
    if (width <= 0 || height <= 0)
        return Look::Unreadable;
    std::vector<xcb_get_image_cookie_t> cookies;
    const int rows = rowStep <= 1 ? height : 1;
    // With a step of 4 and a height of 10 this asks for rows 0, 4 and 8, one row each. With a step
    // of 1 it makes a single request for the full height.
    for (int row = 0; row < height; row += rowStep <= 1 ? height : rowStep)
        cookies.push_back(xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, area.window,
                                        static_cast<std::int16_t>(left), static_cast<std::int16_t>(top + row),
                                        static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows),
                                        ~0u));
    bool readable = true;
    bool detailed = false;
    bool haveFirst = false;
    std::uint32_t first = 0;
    for (const xcb_get_image_cookie_t cookie : cookies) { // every reply is collected, also after a failure
        xcb_generic_error_t* error = nullptr;
        xcb_get_image_reply_t* image = xcb_get_image_reply(m_connection, cookie, &error);
        std::free(error);
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(rows);
        // Depth 24 is stored in 32 bits a pixel.
        if (!image || static_cast<size_t>(xcb_get_image_data_length(image)) != pixels * 4) {
            readable = false;
            std::free(image);
            continue;
        }
        const std::uint8_t* data = xcb_get_image_data(image);
        for (size_t i = 0; i < pixels && !detailed; ++i) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, data + i * 4, 4);
            pixel &= 0xffffffu;
            if (!haveFirst) {
                first = pixel;
                haveFirst = true;
            }
            // The first pixel is kept across replies, so rows that are each uniform but differ
            // from one another also count as detail.
            detailed = pixel != first;
        }
        std::free(image);
    }
    // One failed reply makes the whole look unreadable, even if another row already showed detail.
    if (!readable || !haveFirst)
        return Look::Unreadable;
    if (detailed)
        return Look::Detailed;
    return first == m_blankPixel ? Look::Blank : Look::Uniform;
}

// Alternates between draining events and a few checks: a pending full read, a broken connection,
// the child's exit and the deadline. Either the frame is seen, or the failure text says why not.
ScreenFrame ScreenWatcher::waitForFirstFrame(pid_t child, Clock::time_point started, bool needDetail,
                                             std::chrono::milliseconds timeout) {
    constexpr int sampleRows = 4;
    constexpr auto quiet = std::chrono::milliseconds(100);
    const auto isFrame = [needDetail](Look seen) {
        return seen == Look::Detailed || (seen == Look::Uniform && !needDetail);
    };
    ScreenFrame frame;
    std::set<std::uint32_t> mapped;
    // The last report whose sampled rows looked blank, until the whole image is read.
    bool pending = false;
    Area pendingArea{};
    Clock::time_point pendingAt;
    const auto deadline = started + timeout;
    while (!frame.seen) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // Taken before any image is read, so the cost of the check does not enter the reported
            // time.
            const auto at = Clock::now();
            // The top bit only marks events sent by another client and is not part of the type.
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (created->parent == m_root) {
                    // Input-only windows answer with BadMatch, which is ignored below.
                    xcb_damage_create(m_connection, xcb_generate_id(m_connection), created->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    // XCB buffers requests. The tracker has to reach the server promptly, or the
                    // window's first drawing could happen before anything watches it.
                    xcb_flush(m_connection);
                }
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (mapped.empty())
                    frame.mapMs = msBetween(started, at);
                mapped.insert(map->window);
            } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
                const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                // A tracker at this level reports only when its damage goes from empty to
                // non-empty, so no further report comes until the subtract below empties it.
                if (mapped.count(damage->drawable)) {
                    // Cleared before the image is read: whatever is drawn after the read reports again.
                    xcb_damage_subtract(m_connection, damage->damage, XCB_NONE, XCB_NONE);
                    const Area area{damage->drawable, damage->geometry.x, damage->geometry.y,
                                    damage->geometry.width, damage->geometry.height};
                    const auto checkStart = Clock::now();
                    const Look seen = look(area, sampleRows);
                    frame.checkMs = std::max(frame.checkMs, msBetween(checkStart, Clock::now()));
                    // This newer look replaces any full read still waiting from an earlier report.
                    pending = false;
                    if (isFrame(seen)) {
                        frame.seen = true;
                        frame.ms = msBetween(started, at);
                        saveSnapshot(area, "frame");
                    } else if (seen == Look::Unreadable) {
                        ++frame.unreadable;
                    } else {
                        // Also counts a uniformly filled window when detail is required.
                        ++frame.blankReports;
                        pending = true;
                        pendingArea = area;
                        pendingAt = at;
                    }
                }
            } else if (type == 0) {
                const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
                if (!(error->major_code == m_damageOpcode && error->error_code == XCB_MATCH))
                    std::fprintf(stderr, "screen watcher: X error %d (request %d)\n", error->error_code,
                                 error->major_code);
            }
            std::free(event);
            if (frame.seen)
                break;
        }
        if (frame.seen)
            break;
        const auto now = Clock::now();
        if (pending && now - pendingAt >= quiet) {
            pending = false;
            if (isFrame(look(pendingArea, 1))) {
                // The report was counted as blank when only its rows had been read. It proved to
                // be the frame, so it is taken out of the count.
                --frame.blankReports;
                frame.seen = true;
                frame.fullRead = true;
                // Uses the time of the report, not of this read: a report at 180 ms that is
                // confirmed at 280 ms gives 180.
                frame.ms = msBetween(started, pendingAt);
                saveSnapshot(pendingArea, "frame-full-read");
                break;
            }
            saveSnapshot(pendingArea, "rejected");
        }
        if (xcb_connection_has_error(m_connection)) {
            frame.failure = "the connection to the X server broke";
            break;
        }
        siginfo_t info{};
        // WNOWAIT leaves the child unreaped, so the caller can still collect its exit status.
        // While the child runs, waitid also returns 0, and only the zeroed si_pid tells the two
        // cases apart.
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child) {
            frame.failure = "the program ended before a frame reached the screen";
            break;
        }
        if (now >= deadline) {
            frame.failure = mapped.empty()     ? "no window was mapped in time"
                            : frame.unreadable ? "no frame with content in time (window images unreadable)"
                                               : "no frame with content in time";
            break;
        }
        // The cap of 20 ms keeps the exit and deadline checks going. It also bounds the delay for
        // events that XCB already queued while fetching an image, since those no longer wake
        // poll().
        auto wait = std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(20));
        if (pending)
            wait = std::min<Clock::duration>(wait, pendingAt + quiet - now);
        pollfd p{fd(), POLLIN, 0};
        // Rounds up, because 0.4 ms cut down to 0 would make poll() return at once and the loop
        // spin.
        poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    }
    return frame;
}

// Reads the image again in full, so the file shows the window as it is now, possibly later than
// the look that led here. Does nothing without a stem.
void ScreenWatcher::saveSnapshot(const Area& area, const std::string& suffix) {
    if (m_snapshotStem.empty())
        return;
    const int left = std::max(0, -area.x);
    const int top = std::max(0, -area.y);
    const int width = std::min(area.width, m_screenWidth - area.x) - left;
    const int height = std::min(area.height, m_screenHeight - area.y) - top;
    if (width <= 0 || height <= 0)
        return;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, area.window, static_cast<std::int16_t>(left),
                      static_cast<std::int16_t>(top), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    if (!image)
        return;
    if (static_cast<size_t>(xcb_get_image_data_length(image)) == static_cast<size_t>(width) * height * 4) {
        // This QImage borrows the reply's memory without copying it, so the reply may be freed
        // only after the save.
        const QImage frame(xcb_get_image_data(image), width, height, width * 4, QImage::Format_RGB32);
        frame.save(QString::fromStdString(m_snapshotStem + "-" + std::to_string(++m_snapshots) + "-" +
                                          suffix + ".png"));
    }
    std::free(image);
}

void ScreenWatcher::drainEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        std::free(event);
}

// Polls the root's children every 2 ms until none are left. Returns false if the timeout passes
// first.
bool ScreenWatcher::waitForEmptyScreen(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        drainEvents();
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        // A failed query gives -1, which counts as not empty and is tried again.
        const int children = tree ? xcb_query_tree_children_length(tree) : -1;
        std::free(tree);
        if (children == 0) {
            // Events sent before the tree reply may have been queued after the first drain.
            // Dropping them keeps old windows out of the next wait.
            drainEvents();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

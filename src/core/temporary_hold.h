// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Marks a temporary file or folder as in use for as long as this object lives: a shared lock on
// it, which the kernel drops with the process. What a killed copy left behind is therefore free
// at once, while the temporaries of a copy still running stay held. (Windows refuses to delete
// open files by itself; there this holds nothing.)
class TemporaryHold {
public:
    TemporaryHold() = default;
    explicit TemporaryHold(const QString& path);
    ~TemporaryHold();
    TemporaryHold(TemporaryHold&& other) noexcept;
    TemporaryHold& operator=(TemporaryHold&& other) noexcept;
    TemporaryHold(const TemporaryHold&) = delete;
    TemporaryHold& operator=(const TemporaryHold&) = delete;

    // Runs remove while nobody holds path, with path held exclusively meanwhile; false without
    // calling it when a process holds path or it cannot be opened.
    template <typename Remove> static bool whileFree(const QString& path, Remove remove) {
        const int fd = lockExclusively(path);
        if (fd == NotLocked)
            return false;
        remove();
        unlock(fd);
        return true;
    }

private:
    static constexpr int NotLocked = -2;
    static int lockExclusively(const QString& path);
    static void unlock(int fd);

    int m_fd = -1;
};

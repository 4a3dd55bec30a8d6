// SPDX-License-Identifier: MIT
#pragma once

#include "core/kernel_copy.h"
#include "core/result.h"

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QObject;

// What a run of PowerShell that ended within the time limit wrote.
struct PowerShellOutput {
    QByteArray standardOutput;
    QByteArray standardError;
};

// Operating-system rules and services. The program talks to the OS only through this seam, so that
// tests can run the Windows rules on any machine through a fake.
class Platform {
public:
    virtual ~Platform() = default;

    virtual bool isWindows() const = 0;
    virtual bool isMac() const { return false; }

    // Environment variable, or nullopt when it is not set.
    virtual std::optional<QString> environment(const QString& name) const = 0;
    // The user's home folder: HOME, else what the user database names; empty when neither knows one.
    virtual QString homeFolder() const = 0;

    // Opening things with the system's handlers; false when the system refused.
    virtual bool openUrl(const QString& url) = 0;
    // Default action for a file, the path as the only argument, no shell. A program (an executable
    // file, or one stored as a program) is started itself, detached, in its own folder, where the
    // system's opener would not run it. Never waits: failed runs later on context's thread, unless
    // context is gone, when the start failed or the opener ended with an error.
    virtual void openPath(const QString& path, bool program, QObject* context,
                          std::function<void()> failed) = 0;
    virtual bool openMail(const QString& mailtoUrl) = 0;

    // Windows registry (read only); nullopt elsewhere or when the value is missing.
    virtual std::optional<QString> readRegistryString(const QString& key, const QString& valueName) const {
        Q_UNUSED(key);
        Q_UNUSED(valueName);
        return std::nullopt;
    }
    // The shell's icon for a file; a null icon where the shell offers none.
    virtual QIcon shellFileIcon(const QString& path, int size) const {
        Q_UNUSED(path);
        Q_UNUSED(size);
        return {};
    }
    // Sets the native big (32 px) and small (16 px) icons of a top-level window from an icon file
    // (Windows only); false with a reason when it failed.
    virtual bool setNativeWindowIcon(quintptr windowHandle, const QString& iconPath, QString* error) {
        Q_UNUSED(windowHandle);
        Q_UNUSED(iconPath);
        Q_UNUSED(error);
        return true;
    }
    // Groups the taskbar button under the program's identity (Windows only).
    virtual void setAppUserModelId(const QString& id) { Q_UNUSED(id); }
    // Copies up to maxBytes from one open file to another inside the kernel (copy_file_range on
    // Linux); an error when the system refuses or has no such call, so that the caller copies
    // itself. May be called from any thread.
    virtual KernelCopyStep copyFileChunk(int inFd, int outFd, qint64 maxBytes) const {
        return copyChunkInKernel(inFd, outFd, maxBytes);
    }
    // Runs "powershell.exe" with the arguments and waits for its end, at most timeoutMs (Windows
    // only; never on the user-interface thread). May be called from any thread. A failure when it
    // did not run or did not end in time.
    virtual Result<PowerShellOutput> runPowerShell(const QStringList& arguments, int timeoutMs) const {
        Q_UNUSED(arguments);
        Q_UNUSED(timeoutMs);
        return Result<PowerShellOutput>::failure(QStringLiteral("PowerShell gibt es nur unter Windows"));
    }
};

// The implementation for the machine the program was built for.
Platform& systemPlatform();

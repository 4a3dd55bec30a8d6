// SPDX-License-Identifier: MIT
#include "core/console_log.h"
#include "core/platform/desktop_launch.h"
#include "core/platform/platform.h"
#include "core/process_launcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

// windows.h first: the shell headers rely on its types.
#include <windows.h>

#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <memory>

namespace {

// Serves the `Platform` interface on Windows: opening things goes to the helpers in
// `desktop_launch`, registry values come through `QSettings`, icons and the taskbar identity
// through Win32 calls, and PowerShell through a `QProcess` made by `SystemProcessLauncher`.
// Callers reach it through `systemPlatform()`, which hands out one shared object. Its own state is
// the pair of window icon handles, written by `setNativeWindowIcon`. Failures come back as
// `nullopt`, a null icon, `false` or a failed `Result`; `openPath` instead queues its callback.
class WindowsPlatform final : public Platform {
public:
    bool isWindows() const override { return true; }
    std::optional<QString> environment(const QString& name) const override {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Keeps a variable that is set but empty apart from one that is not set; `value()` alone
        // gives an empty string for both.
        if (!env.contains(name))
            return std::nullopt;
        return env.value(name);
    }
    QString homeFolder() const override { return QDir::homePath(); }
    bool openUrl(const QString& url) override { return desktop_launch::openUrl(url); }
    // The shell's "open" verb: the default program for documents, the program itself for executables.
    void openPath(const QString& path, bool, QObject* context, std::function<void()> failed) override {
        // The callback is queued on the event loop of `context`, so it does not run inside this
        // call even though the refusal is known at once.
        if (!desktop_launch::openLocalPath(path))
            desktop_launch::reportLater(context, std::move(failed));
    }
    bool openMail(const QString& mailtoUrl) override { return desktop_launch::openUrl(mailtoUrl); }

    std::optional<QString> readRegistryString(const QString& key, const QString& valueName) const override {
        // The registry key is the settings path and `valueName` a value below it; the name
        // "Default" reads the key's default value. A missing key or value gives an invalid
        // `QVariant`, which becomes `nullopt`, while an empty string that exists is returned as
        // such.
        QSettings registry(key, QSettings::NativeFormat);
        const QVariant value = registry.value(valueName);
        if (!value.isValid())
            return std::nullopt;
        return value.toString();
    }
    // Asked of the shell directly (no widget class needed): the large icon, or the small one for
    // sizes up to 16 px. For a path where nothing exists (a website's address, a moved file) the
    // shell answers from the name alone, by its extension.
    QIcon shellFileIcon(const QString& path, int size) const override {
        const QString native = QDir::toNativeSeparators(path);
        SHFILEINFOW info{};
        // A size of 16 takes the small icon, 17 already the large one. The result keeps the
        // shell's own size and is not scaled to `size`.
        UINT flags = SHGFI_ICON | (size <= 16 ? SHGFI_SMALLICON : SHGFI_LARGEICON);
        DWORD attributes = 0;
        if (!QFileInfo::exists(path)) {
            flags |= SHGFI_USEFILEATTRIBUTES;
            attributes = FILE_ATTRIBUTE_NORMAL;
        }
        // The call can succeed without delivering an icon, so the handle is checked as well.
        // `native` must outlive the call, because `utf16()` points into it.
        if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(native.utf16()), attributes, &info, sizeof(info),
                            flags) ||
            !info.hIcon)
            return {};
        const QImage image = QImage::fromHICON(info.hIcon);
        // The shell hands over ownership of the handle. `image` holds its own copy of the pixels,
        // so the handle can go before the image is checked, and the error path below has nothing
        // left to release.
        DestroyIcon(info.hIcon);
        if (image.isNull()) {
            consoleLine(QStringLiteral("Windows Standard-Icon Fehler"),
                        QStringLiteral("Icon nicht lesbar (%1)").arg(native));
            return {};
        }
        return QIcon(QPixmap::fromImage(image));
    }
    bool setNativeWindowIcon(quintptr windowHandle, const QString& iconPath, QString* error) override {
        HWND client = reinterpret_cast<HWND>(windowHandle);
        // The icon belongs to the outermost frame: if the handle passed in sits inside a parent
        // window, the parent gets the messages.
        HWND parent = GetParent(client);
        HWND top = parent ? parent : client;
        const QString native = QDir::toNativeSeparators(iconPath);
        const auto* file = reinterpret_cast<LPCWSTR>(native.utf16());
        // The handles stay alive as long as the window shows them.
        HANDLE bigIcon = LoadImageW(nullptr, file, IMAGE_ICON, 32, 32, LR_LOADFROMFILE);
        HANDLE smallIcon = LoadImageW(nullptr, file, IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
        if (bigIcon) {
            SendMessageW(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
            m_bigIcon = bigIcon;
        }
        if (smallIcon) {
            SendMessageW(top, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
            m_smallIcon = smallIcon;
        }
        // One size is enough for success: if the 16 px icon fails to load but the 32 px one is
        // set, the result is `true` and `error` stays untouched.
        if (!bigIcon && !smallIcon) {
            if (error)
                *error = QStringLiteral("LoadImageW Fehler %1").arg(GetLastError());
            return false;
        }
        return true;
    }
    // Windows wants this identity set early in startup, before the program shows its first window.
    void setAppUserModelId(const QString& id) override {
        SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(id.utf16()));
    }
    Result<PowerShellOutput> runPowerShell(const QStringList& arguments, int timeoutMs) const override {
        // Runs on a worker thread of its own; the process lives and ends there.
        std::unique_ptr<QProcess> process(SystemProcessLauncher().newProcess(nullptr));
        // The launcher merges both outputs into one channel; without this line the error text
        // would end up in `standardOutput`.
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->setProgram(QStringLiteral("powershell.exe"));
        process->setArguments(arguments);
        QElapsedTimer elapsed;
        elapsed.start();
        process->start(QIODevice::ReadOnly);
        if (!process->waitForStarted(timeoutMs))
            return Result<PowerShellOutput>::failure(process->errorString());
        // Starting and running share one time limit: with 5000 ms allowed and 300 ms spent on the
        // start, 4700 ms are left. The lower bound of 0 matters because `waitForFinished` takes -1
        // as no limit at all.
        const int left = std::max(0, timeoutMs - static_cast<int>(elapsed.elapsed()));
        if (!process->waitForFinished(left)) {
            process->kill();
            // Gives the killed process up to a second to disappear before its object is destroyed,
            // so a timeout can take that much longer than `timeoutMs`.
            process->waitForFinished(1000);
            return Result<PowerShellOutput>::failure(
                QStringLiteral("Zeitüberschreitung nach %1 ms").arg(timeoutMs));
        }
        // Reaching this point means PowerShell ended in time, not that its command succeeded: the
        // exit code is not part of the result.
        return PowerShellOutput{process->readAllStandardOutput(), process->readAllStandardError()};
    }

private:
    // The window shows this very handle, not a copy, so it must not be destroyed while in use.
    // Null until an icon of this size has loaded.
    HANDLE m_bigIcon = nullptr;
    HANDLE m_smallIcon = nullptr;
};

} // namespace

// Created on the first call and kept until the program ends, so the reference stays valid for
// callers that store it.
Platform& systemPlatform() {
    static WindowsPlatform platform;
    return platform;
}

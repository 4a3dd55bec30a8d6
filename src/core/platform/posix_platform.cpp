// SPDX-License-Identifier: MIT
#include "core/platform/desktop_launch.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

class PosixPlatform final : public Platform {
public:
    bool isWindows() const override { return false; }
    bool isMac() const override {
#ifdef Q_OS_MACOS
        return true;
#else
        return false;
#endif
    }
    std::optional<QString> environment(const QString& name) const override {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(name))
            return std::nullopt;
        return env.value(name);
    }
    QString homeFolder() const override {
        return QDir::homePath();
    }
    bool openUrl(const QString& url) override {
        return desktop_launch::openUrl(url);
    }
    bool openPath(const QString& path) override {
        // "open" on macOS, "xdg-open" elsewhere; the path is the only argument and no shell is involved.
        const QString opener = isMac() ? QStringLiteral("open") : QStringLiteral("xdg-open");
        if (QProcess::startDetached(opener, {path}))
            return true;
        return desktop_launch::openLocalPath(path);
    }
    bool openMail(const QString& mailtoUrl) override {
        return desktop_launch::openUrl(mailtoUrl);
    }
};

} // namespace

Platform& systemPlatform() {
    static PosixPlatform platform;
    return platform;
}

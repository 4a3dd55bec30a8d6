// SPDX-License-Identifier: MIT
#include "core/platform/desktop_launch.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The home folder the user database names for this user; empty where it names none.
QString userDatabaseHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
        return {};
    return QDir::cleanPath(QFile::decodeName(found->pw_dir));
}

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
        // QDir::homePath() answers "/" without HOME, which would put the data below the root.
        const QString home = qEnvironmentVariable("HOME");
        if (!home.isEmpty())
            return QDir::cleanPath(home);
        return userDatabaseHome();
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

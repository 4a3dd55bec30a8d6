// SPDX-License-Identifier: MIT
#include "core/platform/desktop_launch.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    void openPath(const QString& path, bool program, QObject* context,
                  std::function<void()> failed) override {
        // xdg-open hands a program to an editor or to nothing at all; so a program is started
        // itself. Folders (an application bundle on macOS) stay with the opener.
        const QFileInfo info(path);
        if (info.isFile() && (program || info.isExecutable())) {
            if (desktop_launch::startProgram(path))
                return;
            if (program) {
                desktop_launch::reportLater(context, std::move(failed));
                return;
            }
            // Only the mode bits said program (a document on a FAT stick): the opener knows better.
        }
        // "open" on macOS, "xdg-open" elsewhere; the path is the only argument and no shell is involved.
        desktop_launch::runOpener(isMac() ? QStringLiteral("open") : QStringLiteral("xdg-open"), path,
                                  context, std::move(failed));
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

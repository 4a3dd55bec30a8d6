// SPDX-License-Identifier: MIT
#include "core/platform/desktop_launch.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace desktop_launch {

bool openUrl(const QString& url) {
    return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

bool openLocalPath(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void reportLater(QObject* context, std::function<void()> failed) {
    if (context && failed)
        QMetaObject::invokeMethod(context, std::move(failed), Qt::QueuedConnection);
}

void runOpener(const QString& opener, const QString& path, QObject* context, std::function<void()> failed) {
    // Not owned by context: closing the window must neither kill the opener nor wait for it (in a
    // desktop without its own opener xdg-open waits for the program it started).
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({path});
    // The program it starts inherits these; its output is not the dashboard's log.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QPointer<QObject> guard(context);
    auto done = [process, guard, failed = std::move(failed)](bool ok) {
        process->deleteLater();
        if (!ok && guard)
            reportLater(guard, failed);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [done](int exitCode, QProcess::ExitStatus status) {
                         done(status == QProcess::NormalExit && exitCode == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [done](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(false);
    });
    process->start();
}

bool startProgram(const QString& path) {
    QProcess process;
    process.setProgram(path);
    process.setWorkingDirectory(QFileInfo(path).absolutePath());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace desktop_launch

// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Makes one file impossible to replace or remove for as long as it lives: immutable where the test
// runs as root (whom permissions do not stop), else its folder read-only. ok() is false when
// neither could be done here.
class LockedFile {
public:
    explicit LockedFile(const QString& path) : m_path(path), m_folder(QFileInfo(path).path()) {
        if (runsAsRoot())
            m_ok = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
        else
            m_ok = QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~LockedFile() {
        if (!m_ok)
            return;
        if (runsAsRoot())
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        else
            QFile::setPermissions(m_folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    LockedFile(const LockedFile&) = delete;

    static bool runsAsRoot() {
#ifdef Q_OS_WIN
        return false;
#else
        return ::geteuid() == 0;
#endif
    }
    LockedFile& operator=(const LockedFile&) = delete;
    bool ok() const {
        return m_ok;
    }

private:
    QString m_path;
    QString m_folder;
    bool m_ok = false;
};

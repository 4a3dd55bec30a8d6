// SPDX-License-Identifier: MIT
#include "core/single_instance.h"

#include "core/console_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_WIN
#include <QLockFile>
#else
#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QByteArray ACTIVATE_MESSAGE = "activate\n";

QString folderKey(const QString& dataFolder) {
    QString path = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
#ifdef Q_OS_WIN
    path = path.toLower();
#endif
    return QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

#ifdef Q_OS_WIN
// Held while a start decides its role. A lock of a copy that died is stale at once (its process
// is gone), or after a few seconds at worst.
class StartupLock {
public:
    explicit StartupLock(const QString& path) : m_lock(path) { m_lock.setStaleLockTime(5000); }
    bool tryLock(int timeoutMs) { return m_lock.tryLock(timeoutMs); }

private:
    QLockFile m_lock;
};
#else
// Held while a start decides its role. The kernel drops the lock with the process that held it,
// so a copy that died never leaves one behind; and unlike a lock file with a process number in
// it, nothing is written or synced to disk before the first frame.
class StartupLock {
public:
    explicit StartupLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~StartupLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StartupLock(const StartupLock&) = delete;
    StartupLock& operator=(const StartupLock&) = delete;

    bool tryLock(int timeoutMs) {
        if (m_fd < 0)
            return false;
        const QDeadlineTimer deadline(timeoutMs);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return false;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(10);
        }
        return true;
    }

private:
    int m_fd;
};
#endif

// Whether only we can enter the folder (ours, no rights for group and others, no link), as the
// runtime folder of a session is: nobody else can then reach a socket inside it.
bool isPrivateFolder(const QString& folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return false;
#else
    struct stat info {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& runtimeFolder, const QString& dataFolder, QObject* parent)
    : QObject(parent) {
    const QString name = QStringLiteral("orvantis-dashboard-") + folderKey(dataFolder);
    const QDir folder(runtimeFolder);
    m_lockPath = folder.filePath(name + QStringLiteral(".lock"));
#ifdef Q_OS_WIN
    // A pipe name; pipes are per session and go with the process that made them.
    m_serverName = name;
#else
    m_serverName = folder.filePath(name + QStringLiteral(".sock"));
#endif
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultRuntimeFolder() {
#ifdef Q_OS_WIN
    return QDir::tempPath();
#endif
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

bool SingleInstance::handOver() {
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(ACTIVATE_MESSAGE);
    // The running copy may still be starting; the message waits in the socket until it reads it.
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return true;
}

SingleInstance::Role SingleInstance::claim() {
    if (handOver())
        return Role::HandedOver;

    // Two copies starting at the same moment: the lock lets one of them decide at a time.
    StartupLock lock(m_lockPath);
    if (!lock.tryLock(6000))
        consoleLine(QStringLiteral("Einzelstart"),
                    QStringLiteral("Sperre nicht erhalten, Start ohne Sperre"));
    if (handOver())
        return Role::HandedOver;

    // Nobody answers: a socket file left behind by a killed copy goes.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    // In a shared folder (the temporary folder when a session has no runtime folder) Qt guards
    // the socket itself, by making it in a private folder first and moving it out: half a
    // millisecond of every start that a private folder does not need.
    if (!isPrivateFolder(QFileInfo(m_serverName).absolutePath()))
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        consoleLine(QStringLiteral("Einzelstart"), m_server->errorString());
        return Role::First;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Only the one message is understood; anything else is dropped with the connection.
                const QByteArray line = peer->readLine(64);
                if (line == ACTIVATE_MESSAGE)
                    emit activationRequested();
                peer->disconnectFromServer();
            });
            if (peer->canReadLine())
                emit peer->readyRead();
        }
    });
    return Role::First;
}

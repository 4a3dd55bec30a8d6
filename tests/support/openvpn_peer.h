// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#ifndef _WIN32
#include <csignal>
#include <sched.h>
#include <unistd.h>
#endif

// A real OpenVPN peer on 127.0.0.1 for tests and benchmarks: self-signed keys that the two sides pin
// by fingerprint, a peer-to-peer server without a tun device, and a server that checks user name
// and password (which needs a tun device, so the caller runs in a private network namespace).
namespace openvpn_peer {

// Why a real tunnel cannot run here, empty when it can.
inline QString unavailableReason() {
#ifdef _WIN32
    return QStringLiteral("OpenVPN-Gegenstelle nur unter Linux");
#else
    if (::geteuid() != 0)
        return QStringLiteral("braucht root (sudo ohne Passwort, tun-Gerät, eigener Netz-Namensraum)");
    if (!QFile::exists(QStringLiteral("/dev/net/tun")))
        return QStringLiteral("/dev/net/tun fehlt");
    if (QStandardPaths::findExecutable(QStringLiteral("openvpn"), {"/usr/sbin", "/usr/bin", "/sbin"})
            .isEmpty())
        return QStringLiteral("openvpn ist nicht installiert (tools/deps)");
    if (QStandardPaths::findExecutable(QStringLiteral("sudo")).isEmpty())
        return QStringLiteral("sudo ist nicht installiert (tools/deps)");
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        return QStringLiteral("openssl ist nicht installiert (tools/deps)");
    return {};
#endif
}

// Moves this process into a network namespace of its own with the loopback up (root only), so
// that ports and tun devices of the test never meet anything else on the machine. Call before any
// thread is started. False when that is not possible.
inline bool enterPrivateNetwork() {
#ifdef _WIN32
    return false;
#else
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0)
        return false;
    return QProcess::execute(QStringLiteral("ip"), {"link", "set", "lo", "up"}) == 0;
#endif
}

inline QString openvpnProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("openvpn"), {"/usr/sbin", "/usr/bin", "/sbin"});
}

inline bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
                const QString& folder = QString()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return false;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

inline void writeText(const QString& path, const QByteArray& text, bool executable = false) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                            QFileDevice::ExeOther);
}

// Keys and configurations in a temporary folder.
class Material {
public:
    // Empty when everything is in place; else what failed.
    QString create() {
        if (!m_dir.isValid())
            return QStringLiteral("kein temporärer Ordner");
        for (const char* name : {"server", "client"}) {
            const QString base = QString::fromLatin1(name);
            if (!run(QStringLiteral("openssl"),
                     {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                      "-keyout", path(base + ".key"), "-out", path(base + ".crt"), "-days", "30", "-subj",
                      "/CN=" + base}))
                return QStringLiteral("openssl req für ") + base;
        }
        serverFingerprint = fingerprint(path("server.crt"));
        clientFingerprint = fingerprint(path("client.crt"));
        if (serverFingerprint.isEmpty() || clientFingerprint.isEmpty())
            return QStringLiteral("openssl x509 -fingerprint");
        writeText(path("p2p-server.conf"), "tls-server\ndev null\nproto udp4\nlocal 127.0.0.1\nlport 11194\n"
                                           "cert server.crt\nkey server.key\ndh none\npeer-fingerprint " +
                                               clientFingerprint + "\nverb 3\n");
        writeText(path("auth-server.conf"),
                  "server 10.8.0.0 255.255.255.0\ntopology subnet\ndev tun\nproto udp4\nlocal "
                  "127.0.0.1\nport 11195\n"
                  "cert server.crt\nkey server.key\ndh none\nverify-client-cert none\npeer-fingerprint " +
                      clientFingerprint +
                      "\nusername-as-common-name\nscript-security 2\nauth-user-pass-verify verify.sh "
                      "via-file\nverb 3\n");
        // Accepts exactly one user name and password.
        writeText(path("verify.sh"),
                  "#!/bin/sh\nu=$(sed -n 1p \"$1\")\np=$(sed -n 2p \"$1\")\n"
                  "[ \"$u\" = \"anna\" ] && [ \"$p\" = \"Pass wort\" ]\n",
                  true);
        return {};
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path(); }

    // A client profile for the peer-to-peer server, in folder (keys copied beside it).
    QString writeP2pProfile(const QString& folder, const QString& fileName) const {
        copyKeys(folder);
        const QString profile = QDir(folder).filePath(fileName);
        writeText(profile,
                  "tls-client\ndev null\nproto udp4\nremote 127.0.0.1 11194\nnobind\ncert client.crt\n"
                  "key client.key\npeer-fingerprint " +
                      serverFingerprint + "\nverb 3\n");
        return profile;
    }
    // A client profile for the server that asks for user name and password.
    QString writeAuthProfile(const QString& folder, const QString& fileName) const {
        copyKeys(folder);
        const QString profile = QDir(folder).filePath(fileName);
        writeText(profile,
                  "client\ndev null\nproto udp4\nremote 127.0.0.1 11195\nnobind\nauth-user-pass\n"
                  "ifconfig-noexec\nroute-noexec\ncert client.crt\nkey client.key\npeer-fingerprint " +
                      serverFingerprint + "\nverb 3\n");
        return profile;
    }

    QByteArray serverFingerprint;
    QByteArray clientFingerprint;

private:
    void copyKeys(const QString& folder) const {
        QDir().mkpath(folder);
        for (const char* name : {"client.crt", "client.key"}) {
            QFile::remove(QDir(folder).filePath(QString::fromLatin1(name)));
            QFile::copy(path(QString::fromLatin1(name)), QDir(folder).filePath(QString::fromLatin1(name)));
        }
    }
    static QByteArray fingerprint(const QString& certificate) {
        QByteArray output;
        if (!run(QStringLiteral("openssl"), {"x509", "-noout", "-fingerprint", "-sha256", "-in", certificate},
                 &output))
            return {};
        const qsizetype eq = output.indexOf('=');
        return eq < 0 ? QByteArray() : output.mid(eq + 1).trimmed();
    }

    QTemporaryDir m_dir;
};

// A running server; stopped by its process id when destroyed.
class Server {
public:
    // Starts the configuration and waits until it prints readyText; empty when it is up.
    QString start(const Material& material, const QString& config, const QByteArray& readyText) {
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setWorkingDirectory(material.folder());
        m_process->start(openvpnProgram(), {"--config", material.path(config)});
        if (!m_process->waitForStarted(10000))
            return m_process->errorString();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000) {
            m_process->waitForReadyRead(200);
            m_output += m_process->readAll();
            if (m_output.contains(readyText))
                return {};
            if (m_process->state() == QProcess::NotRunning)
                break;
        }
        return QStringLiteral("Gegenstelle nicht bereit:\n") + QString::fromLocal8Bit(m_output);
    }
    void stop() {
        if (!m_process)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(2000);
        m_process.reset();
    }
    ~Server() { stop(); }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
};

// Processes whose command line contains the text (such as a profile's path), by process id.
inline QList<qint64> processesMentioning(const QByteArray& text) {
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == QCoreApplication::applicationPid())
            continue;
        QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        QByteArray line = cmdline.readAll();
        line.replace('\0', ' ');
        if (line.contains(text))
            found << pid;
    }
    return found;
}

// Kills them: what a failed test would leave running.
inline void killProcessesMentioning(const QByteArray& text) {
#ifndef _WIN32
    for (const qint64 pid : processesMentioning(text))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
#else
    Q_UNUSED(text);
#endif
}

} // namespace openvpn_peer

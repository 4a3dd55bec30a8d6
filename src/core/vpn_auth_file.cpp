// SPDX-License-Identifier: MIT
#include "core/vpn_auth_file.h"

#include "core/temporary_hold.h"
#include "core/temporary_names.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

#ifndef Q_OS_WIN
#include <csignal>
#include <unistd.h>
#endif

namespace {

// Paths of the files to delete on the way out, in a form a signal handler can use: fixed buffers,
// published through an atomic flag per slot.
constexpr int Slots = 4;
constexpr std::size_t MaxPath = 4096;
struct Slot {
    std::atomic<bool> used{false};
    char path[MaxPath];
};
std::array<Slot, Slots> pending;
// Held while the file exists, so that the start of another copy leaves it alone; only the
// program's own thread touches these.
std::array<TemporaryHold, Slots> holds;

void removeAllPending() {
    for (Slot& slot : pending) {
        if (slot.used.exchange(false)) {
#ifdef Q_OS_WIN
            std::remove(slot.path);
#else
            ::unlink(slot.path);
#endif
        }
    }
}

#ifndef Q_OS_WIN
struct sigaction previousTerm;
struct sigaction previousInt;

void onTerminatingSignal(int signal) {
    removeAllPending();
    // Then end as the signal would have ended the program.
    const struct sigaction& previous = signal == SIGTERM ? previousTerm : previousInt;
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
        previous.sa_handler != onTerminatingSignal) {
        previous.sa_handler(signal);
        return;
    }
    if (previous.sa_handler == SIG_IGN)
        return;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}
#endif

void installExitHandlers() {
    static const bool installed = [] {
        std::atexit(removeAllPending);
#ifndef Q_OS_WIN
        struct sigaction action {};
        action.sa_handler = onTerminatingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGTERM, &action, &previousTerm);
        sigaction(SIGINT, &action, &previousInt);
#endif
        return true;
    }();
    Q_UNUSED(installed);
}

void remember(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (static_cast<std::size_t>(native.size()) >= MaxPath)
        return;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Slot& slot = pending[i];
        if (slot.used.load())
            continue;
        std::memcpy(slot.path, native.constData(), static_cast<std::size_t>(native.size()) + 1);
        holds[i] = TemporaryHold(path);
        slot.used.store(true);
        return;
    }
}

void forget(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Slot& slot = pending[i];
        if (slot.used.load() && std::strcmp(slot.path, native.constData()) == 0) {
            slot.used.store(false);
            holds[i] = TemporaryHold();
        }
    }
}

} // namespace

namespace vpn_auth_file {

Result<QString> create(const QString& folder, const QString& userName, const QString& password) {
    installExitHandlers();
    QByteArray content = userName.trimmed().toUtf8() + '\n' + password.toUtf8() + '\n';
    // The copy of the password made here does not outlive this call.
    struct Wipe {
        QByteArray& bytes;
        ~Wipe() { bytes.fill('\0'); }
    } wipe{content};
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString random = QString::number(QRandomGenerator::system()->generate64(), 36);
        const QString path = QDir(folder).filePath(temporary_names::vpnCredentials(random));
        QFile file(path);
        // NewOnly: created here or not at all (never an existing file or a planted link); the
        // permissions apply from creation on.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (QFileInfo::exists(path))
                continue;
            return Result<QString>::failure(file.errorString());
        }
        remember(path);
        if (file.write(content) != content.size() || !file.flush()) {
            const QString error = file.errorString();
            file.close();
            QFile::remove(path);
            forget(path);
            return Result<QString>::failure(error);
        }
        file.close();
        return path;
    }
    return Result<QString>::failure(QStringLiteral("Kein freier Dateiname im temporären Ordner"));
}

Result<> remove(const QString& path) {
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.exists() || file.remove()) {
        forget(path);
        return {};
    }
    // Still on the list for the way out.
    return Result<>::failure(file.errorString());
}

void removeAllPendingNow() {
    removeAllPending();
}

int pendingCount() {
    int count = 0;
    for (const Slot& slot : pending)
        count += slot.used.load() ? 1 : 0;
    return count;
}

} // namespace vpn_auth_file

// SPDX-License-Identifier: MIT
#include "core/credential_store.h"
#include "core/console_log.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <qt6keychain/keychain.h>

std::optional<QString> MemoryCredentialStore::read(const QString& key) {
    const auto it = m_secrets.constFind(key);
    if (it == m_secrets.constEnd())
        return std::nullopt;
    return *it;
}
void MemoryCredentialStore::write(const QString& key, const QString& secret) {
    m_secrets.insert(key, secret);
}
void MemoryCredentialStore::remove(const QString& key) {
    m_secrets.remove(key);
}

KeychainCredentialStore::KeychainCredentialStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs) {}

namespace {

// Runs a keychain job to its end or to the time-out; true when it finished in time.
bool runBounded(QKeychain::Job& job, int timeoutMs) {
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

} // namespace

void KeychainCredentialStore::fallBack(const QString& why) {
    if (!m_unavailable)
        consoleLine(
            QStringLiteral("Schlüsselbund nicht verfügbar, Schlüssel nur für diese Sitzung im Speicher"),
            why);
    m_unavailable = true;
}

std::optional<QString> KeychainCredentialStore::read(const QString& key) {
    if (m_unavailable)
        return m_memory.read(key);
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    const bool done = runBounded(*job, m_timeoutMs);
    std::optional<QString> result;
    if (!done) {
        fallBack(QStringLiteral("Zeitüberschreitung"));
        job->setAutoDelete(true); // it deletes itself should it ever finish
        return m_memory.read(key);
    }
    if (job->error() == QKeychain::NoError)
        result = job->textData();
    else if (job->error() != QKeychain::EntryNotFound)
        fallBack(job->errorString());
    delete job;
    if (m_unavailable)
        return m_memory.read(key);
    return result;
}

void KeychainCredentialStore::write(const QString& key, const QString& secret) {
    m_memory.write(key, secret);
    if (m_unavailable)
        return;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(secret);
    if (!runBounded(*job, m_timeoutMs)) {
        fallBack(QStringLiteral("Zeitüberschreitung"));
        job->setAutoDelete(true);
        return;
    }
    if (job->error() != QKeychain::NoError)
        fallBack(job->errorString());
    delete job;
}

void KeychainCredentialStore::remove(const QString& key) {
    m_memory.remove(key);
    if (m_unavailable)
        return;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(false);
    job->setKey(key);
    if (!runBounded(*job, m_timeoutMs)) {
        fallBack(QStringLiteral("Zeitüberschreitung"));
        job->setAutoDelete(true);
        return;
    }
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fallBack(job->errorString());
    delete job;
}

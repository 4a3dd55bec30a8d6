// SPDX-License-Identifier: MIT
#include "core/credential_store.h"
#include "core/console_log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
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

void QtKeychainBackend::start(Operation operation, const QString& key, const QString& secret,
                              QObject* context, Done done) {
    QKeychain::Job* job = nullptr;
    switch (operation) {
    case Operation::Read:
        job = new QKeychain::ReadPasswordJob(m_service);
        break;
    case Operation::Write: {
        auto* write = new QKeychain::WritePasswordJob(m_service);
        write->setTextData(secret);
        job = write;
        break;
    }
    case Operation::Remove:
        job = new QKeychain::DeletePasswordJob(m_service);
        break;
    }
    job->setKey(key);
    job->setAutoDelete(true); // also when nobody waits for it any more
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done = std::move(done)](QKeychain::Job* finished) {
                         Answer answer;
                         answer.ok = finished->error() == QKeychain::NoError;
                         answer.notFound = finished->error() == QKeychain::EntryNotFound;
                         if (answer.ok) {
                             if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                                 answer.secret = read->textData();
                         } else if (!answer.notFound) {
                             answer.error = finished->errorString();
                         }
                         done(answer);
                     });
    job->start();
}

KeychainCredentialStore::KeychainCredentialStore(QString service, int timeoutMs)
    : KeychainCredentialStore(std::make_unique<QtKeychainBackend>(std::move(service)), timeoutMs) {}

KeychainCredentialStore::KeychainCredentialStore(std::unique_ptr<SecretBackend> backend, int timeoutMs)
    : m_backend(std::move(backend)), m_timeoutMs(timeoutMs), m_context(std::make_unique<QObject>()) {}

KeychainCredentialStore::~KeychainCredentialStore() {
    if (!busy() || !QCoreApplication::instance())
        return;
    // The time-out of the change in flight ends the wait at the latest: it empties the queue.
    QEventLoop loop;
    m_drain = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_drain = nullptr;
}

void KeychainCredentialStore::settle() {
    if (m_drain && !busy())
        m_drain->quit();
}

void KeychainCredentialStore::fallBack(const QString& why) {
    if (!m_unavailable)
        consoleLine(
            QStringLiteral("Schlüsselbund nicht verfügbar, Schlüssel nur für diese Sitzung im Speicher"),
            why);
    m_unavailable = true;
    m_queue.clear();
    m_inFlight = false;
    ++m_sent; // an answer still on its way is late now
    settle();
}

std::optional<QString> KeychainCredentialStore::read(const QString& key) {
    const auto known = m_known.constFind(key);
    if (known != m_known.constEnd())
        return *known;
    if (m_unavailable)
        return std::nullopt;
    // Only the load at start-up reads, before any timer of the program runs, so waiting here
    // for the answer lets nothing else change the configuration meanwhile.
    QEventLoop loop;
    std::optional<SecretBackend::Answer> answer;
    QObject context;
    m_backend->start(SecretBackend::Operation::Read, key, QString(), &context,
                     [&](const SecretBackend::Answer& got) {
                         answer = got;
                         loop.quit();
                     });
    if (!answer) {
        QTimer::singleShot(m_timeoutMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // A write made while waiting is newer than what the read found.
    if (m_known.contains(key))
        return m_known.value(key);
    if (!answer) {
        fallBack(QStringLiteral("Zeitüberschreitung"));
        return std::nullopt;
    }
    if (!answer->ok && !answer->notFound) {
        fallBack(answer->error);
        return std::nullopt;
    }
    const std::optional<QString> value = answer->ok ? std::optional<QString>(answer->secret) : std::nullopt;
    m_known.insert(key, value);
    return value;
}

void KeychainCredentialStore::write(const QString& key, const QString& secret) {
    m_known.insert(key, secret);
    enqueue({SecretBackend::Operation::Write, key, secret});
}

void KeychainCredentialStore::remove(const QString& key) {
    m_known.insert(key, std::nullopt);
    enqueue({SecretBackend::Operation::Remove, key, QString()});
}

void KeychainCredentialStore::enqueue(Change change) {
    if (m_unavailable)
        return;
    // A change that has not been sent yet is out of date: only the last one for a key counts.
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->key == change.key) {
            m_queue.erase(it);
            break;
        }
    }
    m_queue.push_back(std::move(change));
    sendNext();
}

void KeychainCredentialStore::sendNext() {
    if (m_inFlight || m_queue.empty() || m_unavailable)
        return;
    const Change change = std::move(m_queue.front());
    m_queue.pop_front();
    m_inFlight = true;
    const quint64 id = ++m_sent;
    QTimer::singleShot(m_timeoutMs, m_context.get(), [this, id] {
        if (m_inFlight && id == m_sent)
            fallBack(QStringLiteral("Zeitüberschreitung"));
    });
    m_backend->start(change.operation, change.key, change.secret, m_context.get(),
                     [this, id](const SecretBackend::Answer& answer) { changeAnswered(id, answer); });
}

void KeychainCredentialStore::changeAnswered(quint64 id, const SecretBackend::Answer& answer) {
    if (!m_inFlight || id != m_sent)
        return;
    m_inFlight = false;
    if (!answer.ok && !answer.notFound) {
        fallBack(answer.error);
        return;
    }
    sendNext();
    settle();
}

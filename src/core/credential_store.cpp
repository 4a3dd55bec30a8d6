// SPDX-License-Identifier: MIT
#include "core/credential_store.h"
#include "core/console_log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>
#include <utility>

// Keeps secrets by key, either in a plain hash or in the platform's store through QtKeychain, and
// delivers callbacks from the Qt event loop. The keychain store answers from m_known first and
// asks the backend only about keys this run has not yet seen. Writes and removals update m_known
// at once, then pass through m_queue and m_inFlight to the backend one at a time. fallBack, run on
// a failure or time-out, stops all further sending and leaves m_known alone to serve.
std::optional<QString> MemoryCredentialStore::read(const QString& key) {
    const auto it = m_secrets.constFind(key);
    if (it == m_secrets.constEnd())
        return std::nullopt;
    return *it;
}
void MemoryCredentialStore::write(const QString& key, const QString& secret, QObject* context, Taken taken) {
    m_secrets.insert(key, secret);
    answerLater(context, std::move(taken), true);
}
void MemoryCredentialStore::remove(const QString& key) {
    m_secrets.remove(key);
}

void CredentialStore::answerLater(QObject* context, Taken taken, bool answer) {
    // Without a context nobody is left to tell.
    if (taken && context)
        QTimer::singleShot(0, context, [taken = std::move(taken), answer] { taken(answer); });
}

void CredentialStore::readLater(const QString& key, QObject* context,
                                std::function<void(const std::optional<QString>&)> done) {
    // The context guards only the receiver; the store itself must still exist when the timer
    // fires.
    QTimer::singleShot(0, context, [this, key, done = std::move(done)] { done(read(key)); });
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
    // Connected before start, so no answer is missed. With context as receiver, Qt drops the
    // connection once it is destroyed, while the job still deletes itself.
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [done = std::move(done)](QKeychain::Job* finished) {
                         Answer answer;
                         answer.ok = finished->error() == QKeychain::NoError;
                         answer.notFound = finished->error() == QKeychain::EntryNotFound;
                         if (answer.ok) {
                             // Only a read job carries a secret; for a write or removal the cast
                             // gives null and the secret stays empty.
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
    // Without an application object no event loop can run, so waiting would be pointless.
    if (!busy() || !QCoreApplication::instance())
        return;
    // The time-out of the change in flight ends the wait at the latest: it empties the queue.
    QEventLoop loop;
    m_drain = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_drain = nullptr;
}

// Does nothing outside the destructor, where m_drain is null.
void KeychainCredentialStore::settle() {
    if (m_drain && !busy())
        m_drain->quit();
}

void KeychainCredentialStore::fallBack(const QString& why) {
    if (!m_unavailable)
        consoleLine(
            QStringLiteral("Schlüsselbund nicht verfügbar, Schlüssel nur für diese Sitzung im Speicher"),
            why);
    // Never reset, so the store stays unused for the rest of the run. Set before the callbacks
    // below, so a write made from one of them is refused by enqueue instead of queued.
    m_unavailable = true;
    std::deque<Change> lost = std::exchange(m_queue, {});
    if (m_inFlight)
        lost.push_front(*std::exchange(m_inFlight, std::nullopt));
    // With change 4 in flight the counter moves to 5, so an answer or time-out still carrying 4 no
    // longer matches.
    ++m_sent; // an answer still on its way is late now
    for (const Change& change : lost)
        answer(change, false);
    settle();
}

void KeychainCredentialStore::answer(const Change& change, bool taken) {
    if (change.taken && change.context)
        change.taken(taken);
}

std::optional<QString> KeychainCredentialStore::read(const QString& key) {
    // Looked up before m_unavailable, so secrets written in this run stay readable after a
    // fallback. A removed key is known as nullopt and is answered without asking the platform.
    const auto known = m_known.constFind(key);
    if (known != m_known.constEnd())
        return *known;
    if (m_unavailable)
        return std::nullopt;
    // Callers that need the value now (a dialog about to show it) wait for it here; user input
    // waits with them, so nothing the user does lands in between.
    std::optional<std::optional<QString>> answer;
    QEventLoop loop;
    whenRead(key, [&](const std::optional<QString>& value) {
        answer = value;
        loop.quit();
    });
    // Quitting a loop that is not yet running has no effect, so an answer that is already there
    // must skip exec.
    if (!answer)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer.value_or(std::nullopt);
}

void KeychainCredentialStore::readLater(const QString& key, QObject* context, ReadDone done) {
    const auto known = m_known.constFind(key);
    if (known != m_known.constEnd() || m_unavailable) {
        const std::optional<QString> value = known != m_known.constEnd() ? *known : std::nullopt;
        QTimer::singleShot(0, context, [done = std::move(done), value] { done(value); });
        return;
    }
    // The waiter sits in m_readers, where Qt does not watch its context; the QPointer does that
    // instead.
    whenRead(key, [context = QPointer<QObject>(context),
                   done = std::move(done)](const std::optional<QString>& value) {
        if (context)
            done(value);
    });
}

void KeychainCredentialStore::whenRead(const QString& key, ReadDone done) {
    if (const auto running = m_readers.find(key); running != m_readers.end()) {
        running->push_back(std::move(done));
        return;
    }
    m_readers[key].push_back(std::move(done));
    // The time-out and the backend's answer each hold a copy of finish. The shared flag lets
    // whichever comes first win and turns the other into a no-op.
    auto finished = std::make_shared<bool>(false);
    const auto finish = [this, key, finished](const std::optional<SecretBackend::Answer>& answer) {
        if (*finished)
            return;
        *finished = true;
        std::optional<QString> value;
        if (m_known.contains(key)) {
            // A write made while waiting is newer than what the read found.
            value = m_known.value(key);
        } else if (!answer) {
            fallBack(QStringLiteral("Zeitüberschreitung"));
        } else if (!answer->ok && !answer->notFound) {
            fallBack(answer->error);
        } else {
            // A missing entry is remembered as nullopt too, so the next read of the key needs no
            // round trip.
            value = answer->ok ? std::optional<QString>(answer->secret) : std::nullopt;
            m_known.insert(key, value);
        }
        // Taken out before the calls, so a waiter that reads again does not change the list being
        // walked.
        const std::vector<ReadDone> waiting = m_readers.take(key);
        for (const ReadDone& waiter : waiting)
            waiter(value);
    };
    QTimer::singleShot(m_timeoutMs, m_context.get(), [finish] { finish(std::nullopt); });
    m_backend->start(SecretBackend::Operation::Read, key, QString(), m_context.get(),
                     [finish](const SecretBackend::Answer& got) { finish(got); });
}

void KeychainCredentialStore::write(const QString& key, const QString& secret, QObject* context,
                                    Taken taken) {
    m_known.insert(key, secret);
    enqueue({SecretBackend::Operation::Write, key, secret, context, std::move(taken)});
}

void KeychainCredentialStore::remove(const QString& key) {
    // Recorded as nullopt rather than erased: an unknown key would be read from the platform,
    // which may still hold the old secret.
    m_known.insert(key, std::nullopt);
    enqueue({SecretBackend::Operation::Remove, key, QString(), nullptr, {}});
}

void KeychainCredentialStore::enqueue(Change change) {
    if (m_unavailable) {
        answerLater(change.context, std::move(change.taken), false);
        return;
    }
    // A change that has not been sent yet is out of date: only the last one for a key counts.
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->key == change.key) {
            answerLater(it->context, std::move(it->taken), false);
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
    m_inFlight = std::move(m_queue.front());
    m_queue.pop_front();
    const quint64 id = ++m_sent;
    // The time-out starts when a change is sent, not when it is queued: at 3000 ms, a change sent
    // after 2 s has until 5 s. The timer is not cancelled by an answer, hence the check of the id.
    QTimer::singleShot(m_timeoutMs, m_context.get(), [this, id] {
        if (m_inFlight && id == m_sent)
            fallBack(QStringLiteral("Zeitüberschreitung"));
    });
    m_backend->start(m_inFlight->operation, m_inFlight->key, m_inFlight->secret, m_context.get(),
                     [this, id](const SecretBackend::Answer& got) { changeAnswered(id, got); });
}

void KeychainCredentialStore::changeAnswered(quint64 id, const SecretBackend::Answer& got) {
    if (!m_inFlight || id != m_sent)
        return;
    // Removing an entry that does not exist counts as done, since the wanted state is reached.
    if (!got.ok && !got.notFound) {
        fallBack(got.error);
        return;
    }
    // Cleared before sendNext, which returns at once while a change is in flight.
    const Change done = *std::exchange(m_inFlight, std::nullopt);
    sendNext();
    answer(done, true);
    // Comes last, so a change queued by the callback above still counts as busy and keeps the
    // destructor waiting.
    settle();
}

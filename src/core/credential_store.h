// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEventLoop;

// The user's credential store for secrets such as the NOTAM API key.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The stored secret, or nullopt when there is none. What was written or removed before is
    // answered at once, as written, even while the platform store is still busy with it.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Told whether the store took a written secret: true once it holds it; false when it refused,
    // did not answer within its time-out, or a later change of the key replaced it before it was
    // sent. Runs once, later, on this thread, and not at all once its context is destroyed.
    using Taken = std::function<void(bool taken)>;
    // Both return at once: the platform store is brought up to date in the background, in the
    // order of the calls, so that nothing runs inside the caller (a save) meanwhile.
    virtual void write(const QString& key, const QString& secret, QObject* context, Taken taken) = 0;
    void write(const QString& key, const QString& secret) { write(key, secret, nullptr, {}); }
    virtual void remove(const QString& key) = 0;
    // Reads without waiting: done gets what read() would return, later, on this thread, and not
    // at all once context is destroyed.
    virtual void readLater(const QString& key, QObject* context,
                           std::function<void(const std::optional<QString>&)> done);

protected:
    // Tells taken the answer from the event loop, never inside the caller (a save).
    static void answerLater(QObject* context, Taken taken, bool answer);
};

// Keeps secrets for the running process only; used where no platform store answers, and by tests.
class MemoryCredentialStore : public CredentialStore {
public:
    using CredentialStore::write;
    std::optional<QString> read(const QString& key) override;
    // Always takes the secret.
    void write(const QString& key, const QString& secret, QObject* context, Taken taken) override;
    void remove(const QString& key) override;

private:
    QHash<QString, QString> m_secrets;
};

// One call to a platform store, answered later from the event loop.
class SecretBackend {
public:
    enum class Operation { Read, Write, Remove };
    struct Answer {
        bool ok = false;       // done; for a read, found
        bool notFound = false; // no such entry: for a read or a removal no failure
        QString secret;        // what a read found
        QString error;         // why it failed
    };
    using Done = std::function<void(const Answer&)>;

    virtual ~SecretBackend() = default;
    // Starts one operation and returns at once; done runs once, later, on this thread, and not
    // at all once context is destroyed.
    virtual void start(Operation operation, const QString& key, const QString& secret, QObject* context,
                       Done done) = 0;
};

// The platform's store through QtKeychain (Secret Service/KWallet, Keychain, Credential Manager).
class QtKeychainBackend final : public SecretBackend {
public:
    explicit QtKeychainBackend(QString service) : m_service(std::move(service)) {}
    void start(Operation operation, const QString& key, const QString& secret, QObject* context,
               Done done) override;

private:
    QString m_service;
};

// The platform's store behind a time-out: when it does not answer, or fails, the secrets stay in
// memory for this run and one console line says so; they are never written anywhere in clear here,
// and a writer that asked is told that the store did not take them.
// Writes and removals are queued and sent one at a time, so a later one never overtakes an earlier
// one; of several queued for the same key only the last is sent.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service, int timeoutMs = 3000);
    KeychainCredentialStore(std::unique_ptr<SecretBackend> backend, int timeoutMs);
    // Gives queued writes up to the time-out to reach the store: a key set just before the
    // program ends is not lost. Nothing of the program runs any more by then.
    ~KeychainCredentialStore() override;

    using CredentialStore::write;
    // Waits, bounded by the time-out, for the answer; a read already under way is shared.
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& secret, QObject* context, Taken taken) override;
    void remove(const QString& key) override;
    void readLater(const QString& key, QObject* context,
                   std::function<void(const std::optional<QString>&)> done) override;

    // True while writes or removals wait for the platform store.
    bool busy() const { return m_inFlight.has_value() || !m_queue.empty(); }

private:
    struct Change {
        SecretBackend::Operation operation;
        QString key;
        QString secret;
        QPointer<QObject> context;
        Taken taken; // empty when nobody asked
    };
    using ReadDone = std::function<void(const std::optional<QString>&)>;
    // Starts one read of the key, or joins the one under way; done runs once it is answered or
    // has timed out.
    void whenRead(const QString& key, ReadDone done);
    void enqueue(Change change);
    void sendNext();
    void changeAnswered(quint64 id, const SecretBackend::Answer& answer);
    void fallBack(const QString& why);
    // Tells whoever asked whether the change reached the store.
    static void answer(const Change& change, bool taken);
    // Ends the wait of the destructor once nothing is left to send.
    void settle();

    std::unique_ptr<SecretBackend> m_backend;
    int m_timeoutMs;
    bool m_unavailable = false;
    // Secrets as this run last wrote, removed (nullopt) or read them.
    QHash<QString, std::optional<QString>> m_known;
    QHash<QString, std::vector<ReadDone>> m_readers; // reads under way, with who waits for them
    std::deque<Change> m_queue;
    std::optional<Change> m_inFlight; // sent, not yet answered
    quint64 m_sent = 0;               // number of the change in flight; answers to older ones are late
    // Answers and time-outs are bound to it, so none arrives after the store is gone.
    std::unique_ptr<QObject> m_context;
    QEventLoop* m_drain = nullptr;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The user's credential store for secrets such as the NOTAM API key.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // The stored secret, or nullopt when there is none.
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& secret) = 0;
    virtual void remove(const QString& key) = 0;
};

// Keeps secrets for the running process only; used where no platform store answers, and by tests.
class MemoryCredentialStore : public CredentialStore {
public:
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

private:
    QHash<QString, QString> m_secrets;
};

// The platform's store (Secret Service/KWallet, Keychain, Credential Manager). Every call is bounded
// by a time-out; when the store does not answer, the secret stays in memory for this run.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service, int timeoutMs = 3000);
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

private:
    void fallBack(const QString& why);

    QString m_service;
    int m_timeoutMs;
    bool m_unavailable = false;
    MemoryCredentialStore m_memory;
};

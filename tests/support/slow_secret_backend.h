// SPDX-License-Identifier: MIT
#pragma once

#include "core/credential_store.h"

#include <QHash>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <memory>

// A platform credential store that takes its time, as a keyring over D-Bus does, or never answers
// (a locked keyring waiting for its password), or refuses.
class SlowSecretBackend final : public SecretBackend {
public:
    int delayMs = 200;
    bool answers = true;
    QString failure; // set: every write and removal fails with it

    QHash<QString, QString> stored; // what the store holds
    QStringList started;            // "write key=secret", "remove key", "read key" as they were started
    int inFlight = 0;
    int mostInFlight = 0;

    void start(Operation operation, const QString& key, const QString& secret, QObject* context,
               Done done) override {
        switch (operation) {
        case Operation::Read:
            started << QStringLiteral("read ") + key;
            break;
        case Operation::Write:
            started << QStringLiteral("write %1=%2").arg(key, secret);
            break;
        case Operation::Remove:
            started << QStringLiteral("remove ") + key;
            break;
        }
        ++inFlight;
        mostInFlight = std::max(mostInFlight, inFlight);
        if (!answers)
            return;
        QTimer::singleShot(delayMs, context, [this, operation, key, secret, done] {
            --inFlight;
            Answer answer;
            if (operation == Operation::Read) {
                answer.ok = stored.contains(key);
                answer.notFound = !answer.ok;
                answer.secret = stored.value(key);
            } else if (!failure.isEmpty()) {
                answer.error = failure;
            } else if (operation == Operation::Write) {
                stored.insert(key, secret);
                answer.ok = true;
            } else {
                answer.ok = stored.remove(key) > 0;
                answer.notFound = !answer.ok;
            }
            done(answer);
        });
    }
};

// Lends a backend that the test keeps to a store, which owns the one it is given.
class BorrowedSecretBackend final : public SecretBackend {
public:
    explicit BorrowedSecretBackend(SecretBackend& backend) : m_backend(backend) {}
    void start(Operation operation, const QString& key, const QString& secret, QObject* context,
               Done done) override {
        m_backend.start(operation, key, secret, context, std::move(done));
    }

private:
    SecretBackend& m_backend;
};

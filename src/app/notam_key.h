// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>
#include <vector>

class ConfigDocument;
class CredentialStore;

// The NOTAM key kept in the credential store. It is read after the first frame (a round trip to
// the platform store that the first frame need not wait for); whoever shows or uses it earlier
// reads it at once. Until it has been read, saving leaves the stored key alone (ConfigStore).
// Where no store takes it, it is kept in the configuration file instead.
class NotamKey : public QObject {
    Q_OBJECT
public:
    // config: the document the key is put into (the program's configuration).
    NotamKey(ConfigDocument& config, CredentialStore& credentials, QObject* parent = nullptr);

    // True once the configuration carries the stored key.
    bool loaded() const;
    // Reads the key now unless that happened already (bounded by the store's time-out).
    void ensure();
    // Starts the read without waiting for it.
    void loadLater();
    // Runs then once the key is in the configuration (at once when it is already).
    void whenLoaded(QObject* context, std::function<void()> then);
    // True while the configuration file holds the key because no store took it.
    bool keptInFile() const;

signals:
    // The store's answer changed whether the file holds the key; the file is to be written again.
    void keptInFileChanged();

private:
    void arrived();

    ConfigDocument& m_config;
    CredentialStore& m_credentials;
    bool m_requested = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_waiting;
};

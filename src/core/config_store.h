// SPDX-License-Identifier: MIT
#pragma once

#include "core/config_normalize.h"
#include "core/config_reader.h"
#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CredentialStore;
class Platform;
class QObject;

// The exact file text: UTF-8, 4-space indent, ": ", non-ASCII as is, no final line break. The
// NOTAM key field holds keyInFile, whatever the document carries.
QByteArray serialize_config(const Json& document, const QString& keyInFile = QString());

// Reads and writes the configuration file; the NOTAM key lives in the credential store. Where no
// store takes it, the key stays in the file, as older files had it, so that it is never lost.
class ConfigStore {
public:
    ConfigStore(QString configFile, CredentialStore& credentials, bool windowsRules = false);
    ~ConfigStore();

    // Loads and normalises; never fails (defaults on a missing or broken file) and writes
    // nothing. The NOTAM key is not read from the credential store here (a round trip to the
    // platform store that the first frame need not wait for): load_notam_key or notam_key_read
    // fill it in later. A key still in the file in clear is handed to the store now and stays in
    // the file until the store has taken it.
    Json load_config();
    // Writes the document atomically; returns the failure's description, empty on success. Until
    // the stored key has been read, the credential store is left as it is.
    QString save_config(const Json& document);

    // True while the file holds the NOTAM key because no credential store took it.
    bool notamKeyInFile() const { return !m_keyInFile.isEmpty(); }
    // Runs when a store's answer changed whether the file holds the key: the owner saves the
    // document again, so that the file follows.
    void setKeyPlaceChanged(std::function<void()> changed) { m_keyPlaceChanged = std::move(changed); }

    // True once the document carries the stored NOTAM key.
    bool notamKeyLoaded() const { return m_keyLoaded; }
    // Reads the stored key now and puts it into the document, unless that happened already.
    void load_notam_key(Json& document);
    // The answer of a read made elsewhere (without waiting): puts it into the document, unless
    // the key was loaded already. A key set in the document meanwhile is newer and stays.
    void notam_key_read(Json& document, const QString& stored);

    const QString& configFile() const { return m_configFile; }
    // The broken file found by the last load that is still waiting to be kept aside; else empty.
    const QString& brokenFile() const { return m_brokenFile; }
    // Time source for the name of a kept broken file (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    QString keepBrokenFile();
    void storeKey(const Json& document);
    void sendKey(const QString& key);
    void keyAnswered(quint64 id, const QString& key, bool taken);

    QString m_configFile;
    CredentialStore& m_credentials;
    bool m_windowsRules = false;
    bool m_keyLoaded = true; // false from a load until the stored key has been read
    QString m_brokenFile;    // a file that could not be read, kept aside before the first save
    // What the credential store was last given ("" = no entry); spares the platform store a
    // round trip on every save.
    std::optional<QString> m_storedKey;
    quint64 m_keySent = 0; // number of the last key handed to the store; older answers are late
    QString m_keyInFile;   // the key the file keeps because no store took it; empty otherwise
    std::function<void()> m_keyPlaceChanged;
    std::function<QDateTime()> m_clock;
    // The store's answers are bound to it, so none arrives after this object is gone.
    std::unique_ptr<QObject> m_context;
};

inline const QString NOTAM_KEY_CREDENTIAL = QStringLiteral("notam_api_key");

// The NOTAM settings from the environment, read once at start.
struct NotamEnvironment {
    QString NOTAM_API_URL;
    QString NOTAM_API_KEY;
    QString NOTAM_API_KEY_HEADER = QStringLiteral("Authorization");

    static NotamEnvironment fromPlatform(const Platform& platform);
};

// Effective NOTAM settings: the setting wins, the environment serves while it is empty.
QString get_notam_api_url(const Json& config, const NotamEnvironment& env);
QString get_notam_api_key(const Json& config, const NotamEnvironment& env);
QString get_notam_api_key_header(const Json& config, const NotamEnvironment& env);

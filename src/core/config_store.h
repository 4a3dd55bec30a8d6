// SPDX-License-Identifier: MIT
#pragma once

#include "core/config_normalize.h"
#include "core/config_reader.h"
#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class CredentialStore;
class Platform;

// The exact file text: UTF-8, 4-space indent, ": ", non-ASCII as is, no final line break;
// the NOTAM key is always written empty.
QByteArray serialize_config(const Json& document);

// Reads and writes the configuration file; the NOTAM key lives in the credential store.
class ConfigStore {
public:
    ConfigStore(QString configFile, CredentialStore& credentials, bool windowsRules = false);

    // Loads and normalises; never fails (defaults on a missing or broken file). The NOTAM key is
    // not read from the credential store here (a round trip to the platform store that the first
    // frame need not wait for): load_notam_key or notam_key_read fill it in later. A key still in
    // the file in clear is moved into the store and out of the file now.
    Json load_config();
    // Writes the document atomically; returns the failure's description, empty on success. Until
    // the stored key has been read, the credential store is left as it is.
    QString save_config(const Json& document);

    // Why the rewrite that moved a key out of the file at the last load failed; empty when it did
    // not fail or was not needed. The caller reports it like any failed save.
    const QString& loadSaveError() const { return m_loadSaveError; }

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

    QString m_configFile;
    CredentialStore& m_credentials;
    bool m_windowsRules = false;
    bool m_keyLoaded = true; // false from a load until the stored key has been read
    QString m_brokenFile;    // a file that could not be read, kept aside before the first save
    QString m_loadSaveError;
    // What the credential store holds as far as this object knows ("" = no entry); spares the
    // platform store a round trip on every save.
    std::optional<QString> m_storedKey;
    std::function<QDateTime()> m_clock;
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

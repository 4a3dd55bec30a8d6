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

    // Loads and normalises; never fails (defaults on a missing or broken file).
    Json load_config();
    // Writes the document atomically; returns the failure's description, empty on success.
    QString save_config(const Json& document);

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
    QString m_brokenFile; // a file that could not be read, kept aside before the first save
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

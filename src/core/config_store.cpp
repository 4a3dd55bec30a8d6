// SPDX-License-Identifier: MIT
#include "core/config_store.h"
#include "core/console_log.h"

#include "core/credential_store.h"
#include "core/file_write.h"
#include "core/fs_path.h"
#include "core/helpers.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <algorithm>
#include <string>

namespace {

using Object = Json::object_t;

const Json* field(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Writes a value at the given depth of a 4-space indented document.
void appendIndented(std::string& out, const Json& value, int depth) {
    const std::string text = value.dump(4, ' ', false, Json::error_handler_t::replace);
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    // Strings never hold a raw line break (it is escaped), so every one here is a line of layout.
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        out.append(text, from, at + 1 - from);
        out += indent;
        from = at + 1;
    }
    out.append(text, from, std::string::npos);
}

} // namespace

QByteArray serialize_config(const Json& document, const QString& keyInFile) {
    if (!document.is_object() || document.empty())
        return QByteArray::fromStdString(document.dump(4, ' ', false, Json::error_handler_t::replace));
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : document.get_ref<const Object&>()) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += ": ";
        if (key == "settings" && value.is_object() && value.contains("notam_api_key")) {
            // The key lives in the credential store; the file holds it only where no store took it.
            Json settings = value;
            settings["notam_api_key"] = keyInFile.toStdString();
            appendIndented(out, settings, 1);
        } else {
            appendIndented(out, value, 1);
        }
    }
    out += "\n}";
    return QByteArray::fromStdString(out);
}

ConfigStore::ConfigStore(QString configFile, CredentialStore& credentials, bool windowsRules)
    : m_configFile(std::move(configFile)), m_credentials(credentials), m_windowsRules(windowsRules),
      m_clock([] { return QDateTime::currentDateTime(); }), m_context(std::make_unique<QObject>()) {}

ConfigStore::~ConfigStore() = default;

Json ConfigStore::load_config() {
    m_brokenFile.clear();
    Json document;
    const QFileInfo info(m_configFile);
    if (!info.exists() && !info.isSymLink()) {
        document = freshConfigDocument();
    } else {
        std::optional<Json> parsed;
        QFile file(m_configFile);
        if (file.open(QIODevice::ReadOnly))
            parsed = parseConfigText(file.readAll());
        if (parsed) {
            document = normalize_config(std::move(*parsed), m_windowsRules);
        } else {
            // Kept aside by the first save, so nothing of it is lost.
            m_brokenFile = m_configFile;
            consoleLine(QStringLiteral("Konfiguration unlesbar, Standardwerte verwendet"),
                        shownPath(m_configFile));
            document = freshConfigDocument();
        }
    }

    Json& settings = document["settings"];
    const Json* fileKey = field(settings, "notam_api_key");
    const QString keyInFile = fileKey ? safe_string(*fileKey) : QString();
    m_storedKey.reset();
    m_keyInFile.clear();
    ++m_keySent; // answers about an earlier file are late
    if (!keyInFile.isEmpty()) {
        // An older file with the key in clear, or one written where no store took the key: it
        // leaves the file only once a store holds it. It replaces whatever the store held, so
        // there is nothing to read later.
        settings["notam_api_key"] = keyInFile.toStdString();
        m_keyLoaded = true;
        m_keyInFile = keyInFile;
        sendKey(keyInFile);
    } else {
        settings["notam_api_key"] = "";
        m_keyLoaded = false;
    }
    return document;
}

void ConfigStore::load_notam_key(Json& document) {
    if (m_keyLoaded)
        return;
    notam_key_read(document, m_credentials.read(NOTAM_KEY_CREDENTIAL).value_or(QString()));
}

void ConfigStore::notam_key_read(Json& document, const QString& stored) {
    if (m_keyLoaded)
        return;
    m_keyLoaded = true;
    m_storedKey = stored;
    Json& settings = document["settings"];
    const Json* current = field(settings, "notam_api_key");
    if (!current || safe_string(*current).isEmpty())
        settings["notam_api_key"] = stored.toStdString();
}

void ConfigStore::storeKey(const Json& document) {
    // Before the stored key is known, an empty field means "not read yet", not "remove it".
    if (!m_keyLoaded)
        return;
    QString key;
    const auto settings = document.find("settings");
    if (settings != document.end() && settings->is_object()) {
        if (const Json* value = field(*settings, "notam_api_key"))
            key = safe_string(*value);
    }
    if (m_storedKey && *m_storedKey == key)
        return;
    if (key.isEmpty()) {
        ++m_keySent;
        m_storedKey = key;
        m_keyInFile.clear();
        m_credentials.remove(NOTAM_KEY_CREDENTIAL);
        return;
    }
    // A file that holds a key in clear already gets the newer one; any other file gets it only
    // when the store turns it down.
    if (!m_keyInFile.isEmpty())
        m_keyInFile = key;
    sendKey(key);
}

void ConfigStore::sendKey(const QString& key) {
    m_storedKey = key;
    const quint64 id = ++m_keySent;
    m_credentials.write(NOTAM_KEY_CREDENTIAL, key, m_context.get(),
                        [this, id, key](bool taken) { keyAnswered(id, key, taken); });
}

void ConfigStore::keyAnswered(quint64 id, const QString& key, bool taken) {
    if (id != m_keySent)
        return;
    const QString inFile = taken ? QString() : key;
    if (inFile == m_keyInFile)
        return;
    m_keyInFile = inFile;
    if (m_keyPlaceChanged)
        m_keyPlaceChanged();
}

QString ConfigStore::keepBrokenFile() {
    const QFileInfo info(m_brokenFile);
    if (!info.exists() && !info.isSymLink()) {
        m_brokenFile.clear();
        return {};
    }
    const QString base =
        m_brokenFile + QStringLiteral(".defekt-") + m_clock().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // Renaming keeps the bytes exactly and cannot fail half-way; a copy is the fallback.
    if (!QFile::rename(m_brokenFile, target) && !QFile::copy(m_brokenFile, target))
        return QStringLiteral("Die unlesbare Konfiguration %1 konnte nicht als %2 aufbewahrt werden; "
                              "sie bleibt unverändert.")
            .arg(shownPath(m_brokenFile), shownPath(target));
    m_brokenFile.clear();
    return {};
}

QString ConfigStore::save_config(const Json& document) {
    storeKey(document);
    if (!m_brokenFile.isEmpty()) {
        const QString error = keepBrokenFile();
        if (!error.isEmpty())
            return error;
    }
    // Written beside the old file and renamed over it: a crash or a full disk leaves the old one.
    if (const Result<> written = writeFileAtomically(m_configFile, serialize_config(document, m_keyInFile));
        !written)
        return QStringLiteral("Die Konfiguration konnte nicht nach %1 geschrieben werden: %2")
            .arg(shownPath(m_configFile), written.error());
    return {};
}

NotamEnvironment NotamEnvironment::fromPlatform(const Platform& platform) {
    NotamEnvironment env;
    env.NOTAM_API_URL =
        safe_string(platform.environment(QStringLiteral("DASHBOARD_NOTAM_API_URL")).value_or(QString()));
    env.NOTAM_API_KEY =
        safe_string(platform.environment(QStringLiteral("DASHBOARD_NOTAM_API_KEY")).value_or(QString()));
    if (const auto header = platform.environment(QStringLiteral("DASHBOARD_NOTAM_API_KEY_HEADER")))
        env.NOTAM_API_KEY_HEADER = safe_string(*header);
    return env;
}

namespace {

QString setting(const Json& config, const char* key) {
    const auto settings = config.find("settings");
    if (settings == config.end() || !settings->is_object())
        return {};
    const Json* value = field(*settings, key);
    return value ? safe_string(*value) : QString();
}

} // namespace

QString get_notam_api_url(const Json& config, const NotamEnvironment& env) {
    const QString value = setting(config, "notam_api_url");
    return value.isEmpty() ? env.NOTAM_API_URL : value;
}

QString get_notam_api_key(const Json& config, const NotamEnvironment& env) {
    const QString value = setting(config, "notam_api_key");
    return value.isEmpty() ? env.NOTAM_API_KEY : value;
}

QString get_notam_api_key_header(const Json& config, const NotamEnvironment& env) {
    const QString value = setting(config, "notam_api_key_header");
    if (!value.isEmpty())
        return value;
    return env.NOTAM_API_KEY_HEADER.isEmpty() ? QStringLiteral("Authorization") : env.NOTAM_API_KEY_HEADER;
}

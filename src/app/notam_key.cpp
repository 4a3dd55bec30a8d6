// SPDX-License-Identifier: MIT
#include "app/notam_key.h"

#include "core/config_store.h"
#include "core/credential_store.h"

NotamKey::NotamKey(ConfigStore& store, CredentialStore& credentials, Json& config, QObject* parent)
    : QObject(parent), m_store(store), m_credentials(credentials), m_config(config) {
    m_store.setKeyPlaceChanged([this] { emit keptInFileChanged(); });
}

bool NotamKey::keptInFile() const {
    return m_store.notamKeyInFile();
}

bool NotamKey::loaded() const {
    return m_store.notamKeyLoaded();
}

void NotamKey::ensure() {
    if (loaded())
        return;
    m_store.load_notam_key(m_config);
    arrived();
}

void NotamKey::loadLater() {
    if (loaded() || m_requested)
        return;
    m_requested = true;
    m_credentials.readLater(NOTAM_KEY_CREDENTIAL, this, [this](const std::optional<QString>& stored) {
        m_store.notam_key_read(m_config, stored.value_or(QString()));
        arrived();
    });
}

void NotamKey::whenLoaded(QObject* context, std::function<void()> then) {
    if (loaded()) {
        then();
        return;
    }
    m_waiting.emplace_back(context, std::move(then));
    loadLater();
}

void NotamKey::arrived() {
    auto waiting = std::exchange(m_waiting, {});
    for (auto& [context, then] : waiting) {
        if (context)
            then();
    }
}

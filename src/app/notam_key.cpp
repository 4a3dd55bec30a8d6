// SPDX-License-Identifier: MIT
#include "app/notam_key.h"

#include "app/config_document.h"
#include "core/credential_store.h"

// Brings the stored NOTAM key into the configuration, either at once through ensure or in the
// background through loadLater, and then runs the callbacks that whenLoaded queued. Both ways end
// in arrived, so waiting callers are served by whichever read finishes first.
NotamKey::NotamKey(ConfigDocument& config, CredentialStore& credentials, QObject* parent)
    : QObject(parent), m_config(config), m_credentials(credentials) {
    connect(&m_config, &ConfigDocument::notamKeyPlaceChanged, this, &NotamKey::keptInFileChanged);
}

bool NotamKey::keptInFile() const {
    return m_config.notamKeyInFile();
}

bool NotamKey::loaded() const {
    return m_config.notamKeyLoaded();
}

void NotamKey::ensure() {
    if (loaded())
        return;
    m_config.loadNotamKey();
    arrived();
}

void NotamKey::loadLater() {
    if (loaded() || m_requested)
        return;
    m_requested = true;
    m_credentials.readLater(NOTAM_KEY_CREDENTIAL, this, [this](const std::optional<QString>& stored) {
        // No stored key is passed on as an empty one.
        m_config.takeNotamKeyRead(stored.value_or(QString()));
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
    // Emptied before the loop, so a callback that calls whenLoaded cannot change the list being
    // walked.
    auto waiting = std::exchange(m_waiting, {});
    for (auto& [context, then] : waiting) {
        if (context)
            then();
    }
}

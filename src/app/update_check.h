// SPDX-License-Identifier: MIT
#pragma once

#include "app/text_var.h"

#include <QObject>
#include <QString>
#include <optional>

// The check for a newer package on the maker's update endpoint and the header notice about it.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(QObject* parent = nullptr) : QObject(parent) {}

    TextVar& latest_version_var() { return m_latestVersionVar; }

    struct Available {
        QString version;
        QString url;
    };
    // The newest version and its download address, always set together.
    const std::optional<Available>& latestAvailable() const { return m_latestAvailable; }

private:
    TextVar m_latestVersionVar;
    std::optional<Available> m_latestAvailable;
};

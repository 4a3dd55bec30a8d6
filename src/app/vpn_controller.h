// SPDX-License-Identifier: MIT
#pragma once

#include "app/text_var.h"

#include <QObject>

// The state of the VPN connections and the footer text that sums them up.
class VpnController : public QObject {
    Q_OBJECT
public:
    explicit VpnController(QObject* parent = nullptr) : QObject(parent) {}

    TextVar& vpn_status_var() { return m_vpnStatusVar; }

private:
    TextVar m_vpnStatusVar{QStringLiteral("VPN: getrennt")};
};

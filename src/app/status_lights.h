// SPDX-License-Identifier: MIT
#pragma once

#include "app/text_var.h"

#include <QObject>

// The two service status boxes of the footer: NFON and the Aruba Central component "EU-Central2".
class StatusLights : public QObject {
    Q_OBJECT
public:
    explicit StatusLights(QObject* parent = nullptr) : QObject(parent) {}

    TextVar& nfon_status_var() { return m_nfonStatusVar; }
    TextVar& aruba_status_var() { return m_arubaStatusVar; }

private:
    TextVar m_nfonStatusVar{QString::fromUtf8("wird geprüft ...")};
    TextVar m_arubaStatusVar{QString::fromUtf8("EU2 wird geprüft ...")};
};

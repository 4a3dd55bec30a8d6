// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The two status lights of the footer, read from the public status pages of NFON and of the
// Aruba Central component "EU-Central2". No network. Pages are taken as their UTF-8 bytes.

struct ServiceStatus {
    QString text;
    QString state;     // "ok", "warning", "error" or "unknown"
    bool named = true; // false when the page names none of the known states ("Status prüfen")
};

// Text colour of a state: ok "#16A34A", warning "#D97706", error "#DC2626", any other "#64748B".
QString serviceStateColor(const QString& state);

// The NFON page, letter case ignored, first rule wins: "all systems operational" -> Operational/ok;
// "major outage" or "major incident" -> Störung/error; "partial outage", "degraded performance"
// or "service disruption" -> Eingeschränkt/warning; none -> "Status prüfen"/warning.
ServiceStatus nfonStatusFromPage(const QByteArray& page);
ServiceStatus nfonNoConnectionStatus();
ServiceStatus nfonFailureStatus();

// The status word that belongs to "EU-Central2", in lower case: the nearest of Operational,
// Degraded Performance, Partial Outage, Major Outage, Maintenance that starts within 1000
// characters after the name; when no occurrence of the name has one, the nearest that ends within
// 1000 characters before it. Letter case is ignored, line breaks count as characters. Linear in
// the size of the page.
std::optional<QString> arubaEu2StatusWord(const QByteArray& page);
// "EU2 Operational"/ok, "EU2 Störung"/error, "EU2 eingeschränkt"/warning; "EU2: Status prüfen"/
// warning when the page names no status for the component.
ServiceStatus arubaEu2StatusFromPage(const QByteArray& page);
ServiceStatus arubaNoConnectionStatus();
ServiceStatus arubaFailureStatus();

// SPDX-License-Identifier: MIT
#pragma once

#include "app/reading_state.h"
#include "core/service_status_rules.h"
#include "ui/text_var.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>

class Clock;
class HttpClient;
class ServiceAddresses;

// The two service status boxes of the footer: NFON and the Aruba Central component "EU-Central2",
// read from the providers' status pages 700 ms after start and every ten minutes. Owns the texts
// the boxes show and their readings (the boxes' tooltips); their colours and logos go out as signals.
class StatusLights : public QObject {
    Q_OBJECT
public:
    StatusLights(HttpClient& http, const ServiceAddresses& addresses, Clock& clock,
                 QObject* parent = nullptr);

    // Checks both services now and again every SERVICE_STATUS_REFRESH_MS.
    void refresh_service_statuses();
    // NFON, then Aruba.
    void load_service_statuses();
    // Sets one box's text and colour; "nfon" or "aruba", any other key changes nothing.
    void set_service_status(const QString& service, const QString& text, const QString& state);
    // The NFON favicon and the built-in Aruba picture, once per start.
    void load_service_status_logos();

    TextVar& nfon_status_var() { return m_nfonStatusVar; }
    TextVar& aruba_status_var() { return m_arubaStatusVar; }
    ReadingState& nfonReading() { return m_nfonReading; }
    ReadingState& arubaReading() { return m_arubaReading; }
    const QImage& nfon_logo_image() const { return m_nfonLogo; }
    const QImage& aruba_logo_image() const { return m_arubaLogo; }

signals:
    // A box's text colour for its service's state; service is "nfon" or "aruba".
    void statusColorChanged(const QString& service, const QColor& color);
    // A box's logo has arrived.
    void logoChanged(const QString& service, const QImage& image);
    // A box shows another reading than before (the first reading included); operational: its state
    // is "ok".
    void serviceStateChanged(const QString& service, const QString& text, bool operational);

private:
    void load_nfon_status(std::function<void()> next);
    void load_aruba_eu2_status();
    struct StatusPage;
    // One status box: what its page says, read off the UI thread, or its failure text.
    void checkStatusPage(const StatusPage& page, const QUrl& url, std::function<void()> next);
    void showLogo(const QString& service, const QImage& image);

    HttpClient& m_http;
    const ServiceAddresses& m_addresses;
    TextVar m_nfonStatusVar{QString::fromUtf8("wird geprüft ...")};
    TextVar m_arubaStatusVar{QString::fromUtf8("EU2 wird geprüft ...")};
    ReadingState m_nfonReading;
    ReadingState m_arubaReading;
    QImage m_nfonLogo;
    QImage m_arubaLogo;
    QHash<QString, ServiceStatus> m_lastReading; // by service key
};

// SPDX-License-Identifier: MIT
#pragma once

#include "ui/text_var.h"

#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>

class DashboardApp;

// The two service status boxes of the footer: NFON and the Aruba Central component "EU-Central2",
// read from the providers' status pages 700 ms after start and every ten minutes.
class StatusLights : public QObject {
    Q_OBJECT
public:
    explicit StatusLights(DashboardApp& app);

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
    const QImage& nfon_logo_image() const { return m_nfonLogo; }
    const QImage& aruba_logo_image() const { return m_arubaLogo; }

private:
    void load_nfon_status(std::function<void()> next);
    void load_aruba_eu2_status();
    struct StatusPage;
    // One status box: what its page says, read off the UI thread, or its failure text.
    void checkStatusPage(const StatusPage& page, const QUrl& url, std::function<void()> next);
    void showLogo(const QString& service, const QImage& image);

    DashboardApp& m_app;
    TextVar m_nfonStatusVar{QString::fromUtf8("wird geprüft ...")};
    TextVar m_arubaStatusVar{QString::fromUtf8("EU2 wird geprüft ...")};
    QImage m_nfonLogo;
    QImage m_arubaLogo;
};

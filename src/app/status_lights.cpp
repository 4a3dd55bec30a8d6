// SPDX-License-Identifier: MIT
#include "app/status_lights.h"

#include "app/dashboard_app.h"
#include "app/footer_bar.h"
#include "core/aruba_logo.h"
#include "core/console_log.h"
#include "core/constants.h"
#include "core/http_client.h"
#include "core/image_fit.h"
#include "core/off_ui_thread.h"
#include "core/service_addresses.h"
#include "core/service_status_rules.h"
#include "ui/theme.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

namespace {

QImage fitInto(const QImage& image, QSize box) {
    return shrinkToFit(image.convertToFormat(QImage::Format_RGBA8888), box);
}

QImage decode(const QByteArray& bytes, QString* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    if (image.isNull())
        *error = reader.errorString();
    return image;
}

} // namespace

struct StatusLights::StatusPage {
    QString service; // the key of set_service_status
    QString logName;
    ServiceStatus (*fromPage)(const QByteArray&);
    ServiceStatus (*failed)();
};

StatusLights::StatusLights(DashboardApp& app) : QObject(&app), m_app(app) {}

void StatusLights::refresh_service_statuses() {
    load_service_statuses();
    QTimer::singleShot(SERVICE_STATUS_REFRESH_MS, this, &StatusLights::refresh_service_statuses);
}

void StatusLights::load_service_statuses() {
    // One page after the other, as one check.
    load_nfon_status([this] { load_aruba_eu2_status(); });
}

void StatusLights::load_nfon_status(std::function<void()> next) {
    checkStatusPage(
        {QStringLiteral("nfon"), QStringLiteral("NFON Status"), &nfonStatusFromPage, &nfonFailureStatus},
        m_app.services().addresses.url(Service::NfonStatus, QStringLiteral("/")), std::move(next));
}

void StatusLights::load_aruba_eu2_status() {
    checkStatusPage({QStringLiteral("aruba"), QStringLiteral("Aruba EU2 Status"), &arubaEu2StatusFromPage,
                     &arubaFailureStatus},
                    m_app.services().addresses.url(Service::ArubaStatus, QStringLiteral("/")), {});
}

void StatusLights::checkStatusPage(const StatusPage& page, const QUrl& url, std::function<void()> next) {
    struct Checked {
        ServiceStatus status;
        QString failure;
    };
    const auto read = [page](const HttpResult& result) {
        return result.ok() ? Checked{page.fromPage(result.body), QString()}
                           : Checked{page.failed(), result.error};
    };
    getParsed(m_app.services().http, httpRequest(url, 12000), this, read,
              [this, page, next](const Checked& checked) {
                  if (!checked.failure.isEmpty())
                      consoleLine(page.logName, checked.failure);
                  set_service_status(page.service, checked.status.text, checked.status.state);
                  if (next)
                      next();
              });
}

void StatusLights::set_service_status(const QString& service, const QString& text, const QString& state) {
    TextVar* var = nullptr;
    QLabel* label = nullptr;
    if (service == QLatin1String("nfon")) {
        var = &m_nfonStatusVar;
        label = m_app.footer().nfon_status_label();
    } else if (service == QLatin1String("aruba")) {
        var = &m_arubaStatusVar;
        label = m_app.footer().aruba_status_label();
    } else {
        return;
    }
    var->set(text);
    if (label)
        setWidgetColors(label, QColor(), QColor(serviceStateColor(state)));
}

void StatusLights::load_service_status_logos() {
    HttpRequest request = httpRequest(
        m_app.services().addresses.url(Service::NfonWebsite, QStringLiteral("/favicon.ico")), 8000);
    m_app.services().http.get(request, this, [this](const HttpResult& result) {
        QString error = result.error;
        const QImage icon = result.ok() ? decode(result.body, &error) : QImage();
        if (icon.isNull())
            consoleLine(QStringLiteral("NFON Logo"), error);
        else
            showLogo(QStringLiteral("nfon"), fitInto(icon, QSize(18, 18)));

        QString arubaError;
        const QImage aruba = decode(arubaLogoJpeg(), &arubaError);
        if (aruba.isNull())
            consoleLine(QStringLiteral("ARUBA Logo"), arubaError);
        else
            showLogo(QStringLiteral("aruba"), fitInto(aruba, QSize(62, 24)));
    });
}

void StatusLights::showLogo(const QString& service, const QImage& image) {
    const bool nfon = service == QLatin1String("nfon");
    (nfon ? m_nfonLogo : m_arubaLogo) = image;
    if (QLabel* label = nfon ? m_app.footer().nfon_logo_label() : m_app.footer().aruba_logo_label()) {
        label->setText(QString());
        label->setPixmap(QPixmap::fromImage(image));
    }
}

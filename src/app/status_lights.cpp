// SPDX-License-Identifier: MIT
#include "app/status_lights.h"

#include "core/aruba_logo.h"
#include "core/console_log.h"
#include "core/constants.h"
#include "core/failure_explanation.h"
#include "core/guarded_image_reader.h"
#include "core/http_client.h"
#include "core/image_fit.h"
#include "core/off_ui_thread.h"
#include "core/service_addresses.h"
#include "core/service_status_rules.h"
#include "ui/device_pixels.h"

#include <QTimer>
#include <utility>

namespace {

// Checks two status pages one after the other and prepares the two footer logos. Each request goes
// to getParsed with two functions: the first turns the answer into plain values without touching
// the object, the second takes these back and updates texts, readings and logos, then emits the
// signals. The check of the first page carries the start of the second as its continuation. A
// failed request takes the same path as a good one, with a substitute status.
struct FooterLogo {
    QImage image;
    QString error;
};

// On a worker: the NFON favicon comes from outside, and even its header may take long to read.
// Decoded in the screen's pixels (ratio) and shown within box.
FooterLogo decodeToFit(const QByteArray& bytes, QSize box, qreal ratio) {
    FooterLogo logo;
    GuardedImageReader guarded(bytes, GuardedImageReader::ICON_ALLOCATION_LIMIT_MB);
    // The box is enlarged to screen pixels before reading: 18 x 18 at ratio 1.5 asks for 27 x 27.
    // A failed read leaves its reason in the logo's error.
    logo.image =
        shrinkToFitAtRatio(readCovering(guarded, (QSizeF(box) * ratio).toSize(), &logo.error), box, ratio);
    return logo;
}

} // namespace

// Copied into both functions of a check, as the caller's temporary is gone when the answer comes.
// The reading is only pointed to and must outlive the check.
struct StatusLights::StatusPage {
    QString service; // the key of set_service_status
    QString logName;
    ServiceStatus (*fromPage)(const QByteArray&);
    ServiceStatus (*failed)();
    ReadingState* reading;
};

StatusLights::StatusLights(HttpClient& http, const ServiceAddresses& addresses, Clock& clock, QObject* parent)
    : QObject(parent), m_http(http), m_addresses(addresses), m_nfonReading(clock), m_arubaReading(clock) {}

void StatusLights::refresh_service_statuses() {
    load_service_statuses();
    // Counts from the start of the check, not its end. Each call from outside would begin another
    // chain of timers.
    QTimer::singleShot(SERVICE_STATUS_REFRESH_MS, this, &StatusLights::refresh_service_statuses);
}

void StatusLights::load_service_statuses() {
    // One page after the other, as one check.
    m_nfonReading.started();
    // Marked as running already, though its request waits until the first page is done.
    m_arubaReading.started();
    load_nfon_status([this] { load_aruba_eu2_status(); });
}

void StatusLights::load_nfon_status(std::function<void()> next) {
    checkStatusPage({QStringLiteral("nfon"), QStringLiteral("NFON Status"), &nfonStatusFromPage,
                     &nfonFailureStatus, &m_nfonReading},
                    m_addresses.url(Service::NfonStatus, QStringLiteral("/")), std::move(next));
}

void StatusLights::load_aruba_eu2_status() {
    checkStatusPage({QStringLiteral("aruba"), QStringLiteral("Aruba EU2 Status"), &arubaEu2StatusFromPage,
                     &arubaFailureStatus, &m_arubaReading},
                    m_addresses.url(Service::ArubaStatus, QStringLiteral("/")), {});
}

void StatusLights::checkStatusPage(const StatusPage& page, const QUrl& url, std::function<void()> next) {
    struct Checked {
        ServiceStatus status;
        QString failure;
        FailureCause cause;
    };
    // Captures the page by value and not this, since it runs off the UI thread. An empty failure
    // text marks an answer that arrived.
    const auto read = [page](const HttpResult& result) {
        return result.ok() ? Checked{page.fromPage(result.body), QString(), {}}
                           : Checked{page.failed(), result.error, transportCause(result)};
    };
    getParsed(m_http, httpRequest(url, 12000), this, read, [this, page, next](const Checked& checked) {
        if (!checked.failure.isEmpty())
            consoleLine(page.logName, checked.failure);
        // A page that arrived but yielded no named status counts as a failed reading too, though
        // only a failed request is logged.
        if (!checked.failure.isEmpty() || !checked.status.named)
            page.reading->failed(
                failureExplanation(answerCause(checked.cause, AnswerProblem::UnknownStatus)));
        else
            page.reading->succeeded();
        set_service_status(page.service, checked.status.text, checked.status.state);
        // Runs after a failure as well, so one unreachable page does not stop the other's check.
        if (next)
            next();
    });
}

void StatusLights::set_service_status(const QString& service, const QString& text, const QString& state) {
    TextVar* var = nullptr;
    if (service == QLatin1String("nfon"))
        var = &m_nfonStatusVar;
    else if (service == QLatin1String("aruba"))
        var = &m_arubaStatusVar;
    else
        return;
    var->set(text);
    emit statusColorChanged(service, QColor(serviceStateColor(state)));
    // The colour goes out every time, serviceStateChanged only for a new text or state: the same
    // pair set twice emits it once.
    const auto last = m_lastReading.constFind(service);
    if (last != m_lastReading.constEnd() && last->text == text && last->state == state)
        return;
    m_lastReading.insert(service, ServiceStatus{text, state});
    emit serviceStateChanged(service, text, state == QLatin1String("ok"));
}

void StatusLights::load_service_status_logos() {
    HttpRequest request =
        httpRequest(m_addresses.url(Service::NfonWebsite, QStringLiteral("/favicon.ico")), 8000);
    using Logos = std::pair<FooterLogo, FooterLogo>;
    // Taken here, before the work leaves the UI thread, and passed on as a plain number.
    const qreal ratio = pixelRatioOf(nullptr);
    const auto decodeBoth = [ratio](const HttpResult& result) {
        FooterLogo nfon{{}, result.error};
        if (result.ok())
            nfon = decodeToFit(result.body, QSize(18, 18), ratio);
        // The built-in picture is decoded even if the download failed, but appears only once that
        // request has ended.
        return Logos{nfon, decodeToFit(arubaLogoJpeg(), QSize(62, 24), ratio)};
    };
    getParsed(m_http, request, this, decodeBoth, [this](const Logos& logos) {
        const auto& [nfon, aruba] = logos;
        // The image decides, not the error text; without one, no signal goes out and the stored
        // logo stays.
        if (nfon.image.isNull())
            consoleLine(QStringLiteral("NFON Logo"), nfon.error);
        else
            showLogo(QStringLiteral("nfon"), nfon.image);
        if (aruba.image.isNull())
            consoleLine(QStringLiteral("ARUBA Logo"), aruba.error);
        else
            showLogo(QStringLiteral("aruba"), aruba.image);
    });
}

void StatusLights::showLogo(const QString& service, const QImage& image) {
    const bool nfon = service == QLatin1String("nfon");
    (nfon ? m_nfonLogo : m_arubaLogo) = image;
    // Emitted after storing, so a receiver asking for the logo already gets the new one.
    emit logoChanged(service, image);
}

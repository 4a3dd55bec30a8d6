// SPDX-License-Identifier: MIT
#include "app/live_info.h"

#include "app/config_document.h"
#include "app/notam_key.h"
#include "core/config_store.h"
#include "core/console_log.h"
#include "core/constants.h"
#include "core/failure_explanation.h"
#include "core/helpers.h"
#include "core/http_client.h"
#include "core/json_values.h"
#include "core/kp_rules.h"
#include "core/location_rules.h"
#include "core/notam_rules.h"
#include "core/off_ui_thread.h"
#include "core/platform/platform.h"
#include "core/service_addresses.h"
#include "core/weather_rules.h"
#include "dialogs/location_dialog.h"
#include "ui/app_services.h"
#include "ui/prompts.h"

#include <QTimer>

namespace {

// Loads the place, its weather, the Kp index and the NOTAM count in sequence and publishes each as
// a text and a reading, the last two with a colour signal as well. load_live_data numbers the run
// and chains the loaders through Step callbacks; a loader that ends without calling next leaves
// the run marked as in flight. The weather and NOTAM loaders take their coordinates from what
// setCurrentLocation stored, so the place has to come first. fetch parses answers off the UI
// thread and drops those of an older run. Changes of place or NOTAM source come back through
// ConfigDocument::changed and start a new run.
const Json& manualLocationSetting(const Json& config) {
    // Static because a reference to it is returned; a plain local would be gone by then.
    static const Json none;
    const Json* manual = settingValue(config, "manual_location");
    return manual ? *manual : none;
}

// The place and forecast services are read whatever their HTTP status: an error status that
// came with a body is still an answer.
bool answered(const HttpResult& result) {
    // A 429 counts as answered and its body goes to the parser; a failed transfer without an HTTP
    // status does not, nor does an error status on a cancelled one.
    return result.ok() || (result.status >= 400 && !result.cancelled);
}

// Weather and NOTAM count need a place to ask for.
const QString NO_PLACE_CAUSE = QStringLiteral("ohne Standort nicht abrufbar");

// Callers use this only after parsing gave nothing. The transfer itself may have gone through by
// then, with just the body unusable.
QString unreadableOr(const FailureCause& transport) {
    return failureExplanation(answerCause(transport, AnswerProblem::Unreadable));
}

// One cause when both place services failed alike, else each one's.
QString locationCause(const QString& ipapi, const QString& ipApi) {
    return ipapi == ipApi ? ipapi : QStringLiteral("ipapi: %1; IP-API: %2").arg(ipapi, ipApi);
}

} // namespace

LiveInfo::LiveInfo(const AppServices& services, ConfigDocument& config, const NotamEnvironment& notamEnv,
                   NotamKey& notamKey, QWidget* window, QObject* parent)
    : QObject(parent), m_services(services), m_config(config), m_notamEnv(notamEnv), m_notamKey(notamKey),
      m_window(window), m_locationReading(services.clock), m_weatherReading(services.clock),
      m_kpReading(services.clock), m_notamReading(services.clock) {
    // A new place affects every reading, so everything is refreshed; a new NOTAM source leaves the
    // other texts standing. Other sections are ignored.
    connect(&m_config, &ConfigDocument::changed, this, [this](ConfigSection section) {
        if (section == ConfigSection::Location)
            refresh_live_data();
        else if (section == ConfigSection::NotamSource)
            notamSourceChanged();
    });
}

void LiveInfo::notamSourceChanged() {
    update_notam_visibility();
    if (!get_notam_api_url(m_config.config_data(), m_notamEnv).isEmpty()) {
        // Only the NOTAM text changes to "checking", but a full run follows: the other labels keep
        // their old texts until their new answers arrive.
        set_notam_status(QStringLiteral("checking"), NOTAM_CHECKING_TEXT);
        load_live_data();
    } else {
        m_notamVar.set(QString());
    }
}

void LiveInfo::setCurrentLocation(const QString& city, std::optional<double> lat, std::optional<double> lon) {
    m_currentCity = city;
    m_currentLat = lat;
    m_currentLon = lon;
}

void LiveInfo::refresh_live_data() {
    // The progress texts go in before the run starts. With a manual place the run writes the
    // location text inside load_live_data already, and a progress text set afterwards would cover
    // it.
    m_locationVar.set(QStringLiteral("Standort wird aktualisiert ..."));
    m_weatherVar.set(QStringLiteral("Wetter wird aktualisiert ..."));
    m_kpVar.set(QStringLiteral("KP-Index wird aktualisiert ..."));
    set_notam_status(QStringLiteral("checking"), NOTAM_CHECKING_TEXT);
    load_live_data();
}

void LiveInfo::auto_refresh_live_data() {
    // The periodic tick leaves a run in flight alone; a click or a new place always starts one.
    if (!m_runInFlight)
        refresh_live_data();
    // Every call arms the next tick, skipped refresh or not, so one call starts the whole series.
    // A second call from elsewhere would add a second series beside the first.
    QTimer::singleShot(LIVE_REFRESH_MS, this, &LiveInfo::auto_refresh_live_data);
}

void LiveInfo::load_live_data() {
    // A new run makes every older one stale: their answers are dropped, so an older place can
    // never overwrite a newer one.
    const quint64 run = ++m_run;
    m_runInFlight = true;
    // All four are marked at once, although the later ones are requested only when their turn in
    // the chain comes.
    for (ReadingState* reading : {&m_locationReading, &m_weatherReading, &m_kpReading, &m_notamReading})
        reading->started();
    // Each step starts the next when its answer is in, so the NOTAM check sees this run's place.
    load_location_and_weather([this, run] {
        load_kp_index([this, run] {
            load_notam_status([this, run] {
                // A step that waits for the NOTAM key goes on even after a newer run has begun.
                // Without this test its end would clear the flag while the newer run is still
                // loading.
                if (run == m_run)
                    m_runInFlight = false;
            });
        });
    });
}

// When a newer run has started, use is not called at all. As next is called from within use, the
// older chain simply stops there.
template <typename Parse, typename Use>
void LiveInfo::fetch(const HttpRequest& request, Parse parse, Use use) {
    const quint64 run = m_run;
    // This runs off the UI thread, so a parser must work on the result and on its own copies,
    // never on members. The transport cause is taken here too, and use receives just the pair.
    const auto read = [parse](const HttpResult& result) {
        return std::pair(parse(result), transportCause(result));
    };
    getParsed(m_services.http, request, this, read, [this, run, use](auto parsed) {
        if (run == m_run)
            use(std::move(parsed.first), parsed.second);
    });
}

void LiveInfo::get_location_data(std::function<void(std::optional<Json>, QString)> done) {
    const Json& manual = manualLocationSetting(m_config.config_data());
    if (isManualLocation(manual)) {
        // Called before this method returns, unlike the lookups below. The empty cause tells the
        // receiver that no service failed.
        done(manual, QString());
        return;
    }
    HttpRequest ipapi = httpRequest(m_services.addresses.url(Service::Ipapi, QStringLiteral("/json/")), 8000);
    ipapi.readErrorBodies = true; // a rate-limit answer is read like any other
    const auto fromIpapi = [](const HttpResult& first) {
        return answered(first) ? locationFromIpapi(first.body) : std::nullopt;
    };
    // The second service is asked whenever the first gave no record, so also when it answered with
    // a body that could not be read.
    fetch(ipapi, fromIpapi, [this, done](std::optional<Json> record, const FailureCause& first) {
        if (record) {
            done(std::move(record), QString());
            return;
        }
        HttpRequest ipApi =
            httpRequest(m_services.addresses.url(Service::IpApi, QStringLiteral("/json/")), 8000);
        ipApi.readErrorBodies = true;
        const auto fromIpApi = [](const HttpResult& second) {
            return answered(second) ? locationFromIpApi(second.body) : std::nullopt;
        };
        // Turned into text now: first is a reference that need not outlive this callback, while
        // the second answer arrives later.
        const QString firstCause = unreadableOr(first);
        fetch(ipApi, fromIpApi, [done, firstCause](std::optional<Json> found, const FailureCause& second) {
            const QString cause = found ? QString() : locationCause(firstCause, unreadableOr(second));
            done(std::move(found), cause);
        });
    });
}

void LiveInfo::load_location_and_weather(Step next) {
    get_location_data([this, next](std::optional<Json> record, const QString& cause) {
        // Two failures meet here: no service gave a record, which comes with a cause, or a record
        // has no usable place, which comes with an empty one.
        const std::optional<Place> place = record ? placeFromLocationRecord(*record) : std::nullopt;
        if (!place) {
            m_locationVar.set(LOCATION_NOT_FOUND_TEXT);
            // No cause: the chosen place has no usable coordinates.
            m_locationReading.failed(cause.isEmpty() ? QStringLiteral("Ort ohne gültige Koordinaten")
                                                     : cause);
            m_weatherReading.failed(NO_PLACE_CAUSE);
            // The Kp index needs no place, so the run goes on. The stored coordinates are left as
            // they were, and the NOTAM step works with those.
            next();
            return;
        }
        // Must precede load_weather, which builds its address from the stored coordinates.
        setCurrentLocation(place->city, place->lat, place->lon);
        m_locationVar.set(locationText(place->city, place->region, place->country));
        m_locationReading.succeeded();
        load_weather(next);
    });
}

void LiveInfo::load_weather(Step next) {
    HttpRequest forecast =
        httpRequest(forecastUrl(m_services.addresses.base(Service::OpenMeteoForecast).toString(),
                                m_currentLat.value_or(0), m_currentLon.value_or(0)),
                    10000);
    forecast.readErrorBodies = true; // the status is not looked at, only the body
    const auto readWeather = [](const HttpResult& result) {
        return answered(result) ? weatherText(result.body) : std::nullopt;
    };
    fetch(forecast, readWeather,
          [this, next](const std::optional<QString>& text, const FailureCause& transport) {
              m_weatherVar.set(text.value_or(WEATHER_UNAVAILABLE_TEXT));
              if (text)
                  m_weatherReading.succeeded();
              else
                  m_weatherReading.failed(unreadableOr(transport));
              next();
          });
}

void LiveInfo::load_kp_index(Step next) {
    HttpRequest request = httpRequest(
        m_services.addresses.url(Service::SwpcData, QStringLiteral("/json/planetary_k_index_1m.json")),
        12000);
    // Unlike the place and forecast services, an error status is a failure here: the body of a 503
    // is not parsed, and the HTTP error becomes the outcome's failure.
    const auto readKp = [](const HttpResult& result) {
        return result.ok() ? readKpAnswer(result.body) : KpOutcome{std::nullopt, result.error};
    };
    fetch(request, readKp, [this, next](const KpOutcome& outcome, const FailureCause& transport) {
        if (outcome.reading) {
            // Stored on success only, so a failed reading leaves the last value in place for
            // applyKpColorAgain.
            m_lastKpValue = outcome.reading->raw_value;
            m_kpVar.set(outcome.reading->display_text);
            apply_kp_color(outcome.reading->raw_value);
            m_kpReading.succeeded();
        } else {
            // The console gets the parser's own failure text, the reading an explanation made from
            // the transfer's cause.
            consoleLine(QStringLiteral("KP-Index NOAA"), outcome.failure);
            m_kpVar.set(KP_UNAVAILABLE_TEXT);
            colourKpLabel(KP_UNAVAILABLE_COLOR);
            m_kpReading.failed(unreadableOr(transport));
        }
        next();
    });
}

void LiveInfo::apply_kp_color(const Json& value) {
    colourKpLabel(kpColor(value));
}

// Every Kp colour passes through here, which keeps m_kpColor equal to the colour last sent out.
void LiveInfo::colourKpLabel(const QString& color) {
    m_kpColor = color;
    emit kpColorChanged(color);
}

void LiveInfo::applyKpColorAgain() {
    // The colour is worked out again from the raw value. Before the first answer neither member is
    // set and no signal goes out.
    if (m_lastKpValue)
        apply_kp_color(*m_lastKpValue);
    else if (!m_kpColor.isEmpty())
        colourKpLabel(m_kpColor);
}

void LiveInfo::load_notam_status(Step next) {
    // The key is read from the credential store after the first frame; the query waits for it.
    if (!m_notamKey.loaded()) {
        // Starts over from the top once the key is there, so place, source and key are read as
        // they are then, not as they were when the wait began.
        m_notamKey.whenLoaded(this, [this, next] { load_notam_status(next); });
        return;
    }
    const Json& config = m_config.config_data();
    const NotamEnvironment& env = m_notamEnv;
    const QString urlTemplate = get_notam_api_url(config, env);
    // The dereferences of the coordinates further down rely on this check returning a status
    // whenever one of them is missing.
    if (const std::optional<NotamStatus> early =
            notamPrecheck(m_currentLat, m_currentLon, true, urlTemplate)) {
        set_notam_status(early->state, early->text);
        // The place is tested first: with neither coordinates nor a source, the missing place is
        // the cause given.
        m_notamReading.failed(!m_currentLat || !m_currentLon
                                  ? NO_PLACE_CAUSE
                                  : QStringLiteral("keine Datenquelle eingestellt"));
        next();
        return;
    }
    const NotamUrlResult url = fillNotamUrlTemplate(urlTemplate, *m_currentLat, *m_currentLon);
    const NotamKeyHeaderResult key =
        notamKeyHeader(get_notam_api_key_header(config, env), get_notam_api_key(config, env));
    // A bad address is reported before a bad key, and either one ends the step before anything is
    // sent.
    const QString problem = !url.error.isEmpty() ? url.error : key.error;
    if (!problem.isEmpty()) {
        const NotamStatus failed = notamQueryFailure(problem);
        consoleLine(QStringLiteral("NOTAM-Abfrage Fehler"), failed.failure);
        set_notam_status(failed.state, failed.text);
        m_notamReading.failed(problem);
        next();
        return;
    }
    HttpRequest request = httpRequest(url.url, 15000);
    // A source without a key header is queried all the same, just without one.
    if (key.header) {
        request.headers.append({key.header->name, key.header->value});
        // The key is for the configured source, not for wherever it redirects to.
        request.headersStayOnHost = true;
    }
    // Copied because readNotams runs off the UI thread, where the members could change under it.
    const double lat = *m_currentLat;
    const double lon = *m_currentLon;
    const auto readNotams = [lat, lon](const HttpResult& result) {
        return result.ok() ? notamStatusFromAnswer(result.body, lat, lon) : notamQueryFailure(result.error);
    };
    fetch(request, readNotams, [this, next](const NotamStatus& status, const FailureCause& transport) {
        // An empty failure is what marks success; state and text are shown in both cases.
        if (!status.failure.isEmpty())
            consoleLine(QStringLiteral("NOTAM-Abfrage Fehler"), status.failure);
        set_notam_status(status.state, status.text);
        if (status.failure.isEmpty())
            m_notamReading.succeeded();
        else
            m_notamReading.failed(
                failureExplanation(withKeyRefusal(answerCause(transport, AnswerProblem::Unreadable))));
        next();
    });
}

void LiveInfo::set_notam_status(const QString& state, const QString& text) {
    // Read at the moment of display: a source removed while a query ran hides its result.
    if (get_notam_api_url(m_config.config_data(), m_notamEnv).isEmpty()) {
        m_notamVar.set(QString());
        emit notamShownChanged(false);
        return;
    }
    m_notamVar.set(text);
    emit notamShownChanged(true);
    // Remembered so that applyNotamColor can send the colour again without a new query. It has to
    // be set before the call below, which reads it.
    m_notamState = state;
    applyNotamColor();
}

void LiveInfo::applyNotamColor() {
    emit notamColorChanged(notamStateColor(m_notamState));
}

// Showing the label does not fill it: after a source is configured, the caller has to supply a
// text through set_notam_status.
void LiveInfo::update_notam_visibility() {
    const bool configured = !get_notam_api_url(m_config.config_data(), m_notamEnv).isEmpty();
    if (!configured)
        m_notamVar.set(QString());
    emit notamShownChanged(configured);
}

void LiveInfo::openInBrowser(const QUrl& url) {
    // Fully encoded, an "ö" in a place name goes out as %C3%B6. The error box shows the same form,
    // so it can be copied into a browser.
    if (!m_services.platform.openUrl(url.toString(QUrl::FullyEncoded)))
        m_services.prompts.error(m_window, QStringLiteral("Browser konnte nicht geöffnet werden"),
                                 QStringLiteral("Der Browser konnte nicht gestartet werden: ") +
                                     url.toString(QUrl::FullyEncoded));
}

void LiveInfo::open_weather_website() {
    const Json& manual = manualLocationSetting(m_config.config_data());
    const Json* city = jsonMember(manual, "city");
    const QString manualCity = city ? safe_string(*city) : QString();
    // Both names are handed over because m_currentCity stays empty until a run has found a place.
    const QString place = weatherSearchPlace(m_currentCity, manualCity);
    openInBrowser(QUrl(weatherSearchUrl(m_services.addresses.base(Service::WebSearch).toString(), place)));
}

void LiveInfo::open_kp_website() {
    openInBrowser(
        m_services.addresses.url(Service::SwpcProducts, QStringLiteral("/products/planetary-k-index")));
}

void LiveInfo::open_notam_website() {
    openInBrowser(m_services.addresses.notamPortalStartPage());
}

void LiveInfo::open_location_dialog() {
    LocationDialog dialog(m_window, m_services);
    const LocationDialog::Result result = dialog.run();
    if (result.kind == LocationDialog::Result::Cancelled)
        return;
    // The new place is shown by the refresh that follows the change.
    m_config.setManualLocation(result.kind == LocationDialog::Result::Automatic ? Json() : result.record);
}

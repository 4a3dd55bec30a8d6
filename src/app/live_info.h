// SPDX-License-Identifier: MIT
#pragma once

#include "app/reading_state.h"
#include "core/json.h"
#include "ui/text_var.h"

#include <QObject>
#include <QString>
#include <optional>

class ConfigDocument;
class NotamKey;
class QWidget;
struct AppServices;
struct HttpRequest;
struct NotamEnvironment;

// The live information of the header: the current place, its weather, the Kp index and the NOTAM
// count, loaded in one run at start, every ten minutes, on demand and when the place or the NOTAM
// source changes. Owns the texts the header labels show and their readings (the labels' tooltips);
// their colours and whether the NOTAM text is shown go out as signals.
class LiveInfo : public QObject {
    Q_OBJECT
public:
    // window: the parent of the location dialog and of the boxes.
    LiveInfo(const AppServices& services, ConfigDocument& config, const NotamEnvironment& notamEnv,
             NotamKey& notamKey, QWidget* window, QObject* parent = nullptr);

    // Shows the texts of an update in progress and starts one run.
    void refresh_live_data();
    // A refresh now and every LIVE_REFRESH_MS from then on; a tick while a run is in flight is skipped.
    void auto_refresh_live_data();
    // One run: place and weather, then the Kp index, then the NOTAM count. Starting one drops the
    // answers of any older run still in flight.
    void load_live_data();

    void open_weather_website();
    void open_kp_website();
    void open_notam_website();
    // Shows the location dialog and applies its choice.
    void open_location_dialog();

    // Colours the Kp text by a raw Kp value on the background of its row.
    void apply_kp_color(const Json& value);
    // Shows a NOTAM state and text, or hides the label while no source is configured.
    void set_notam_status(const QString& state, const QString& text);
    void update_notam_visibility();
    // The NOTAM text's state colour, readable on the header's colour; again after a recolouring.
    void applyNotamColor();

    const QString& current_city() const { return m_currentCity; }
    std::optional<double> current_lat() const { return m_currentLat; }
    std::optional<double> current_lon() const { return m_currentLon; }
    void setCurrentLocation(const QString& city, std::optional<double> lat, std::optional<double> lon);
    const std::optional<Json>& lastKpValue() const { return m_lastKpValue; }
    // The Kp text's colour once more, on the header's new colour: the last reading's, even when a
    // failed reading came after it; the failure's only while there has been no reading.
    void applyKpColorAgain();

    TextVar& location_var() { return m_locationVar; }
    TextVar& weather_var() { return m_weatherVar; }
    TextVar& kp_var() { return m_kpVar; }
    TextVar& notam_var() { return m_notamVar; }
    ReadingState& locationReading() { return m_locationReading; }
    ReadingState& weatherReading() { return m_weatherReading; }
    ReadingState& kpReading() { return m_kpReading; }
    ReadingState& notamReading() { return m_notamReading; }

signals:
    // The colour the Kp text is given, before the header makes it readable on its colour.
    void kpColorChanged(const QString& color);
    // The colour of the NOTAM text's state, likewise.
    void notamColorChanged(const QString& color);
    // Whether the NOTAM text is shown: only while a source is configured.
    void notamShownChanged(bool shown);

private:
    using Step = std::function<void()>;
    // Place and weather, then next.
    void load_location_and_weather(Step next);
    // The place: the manual one, else ipapi, else IP-API; nullopt when none answered, with why.
    void get_location_data(std::function<void(std::optional<Json>, QString cause)> done);
    void load_weather(Step next);
    void load_kp_index(Step next);
    void load_notam_status(Step next);
    // A request of the current run: parse reads its answer off the UI thread, use takes what parse
    // returned and the transfer's failure, unless a newer run has started meanwhile.
    template <typename Parse, typename Use> void fetch(const HttpRequest& request, Parse parse, Use use);
    void openInBrowser(const QUrl& url);
    // Shows or hides the NOTAM text for the source now configured and asks the new one.
    void notamSourceChanged();
    void colourKpLabel(const QString& color);

    const AppServices& m_services;
    ConfigDocument& m_config;
    const NotamEnvironment& m_notamEnv;
    NotamKey& m_notamKey;
    QWidget* m_window;
    QString m_currentCity;
    std::optional<double> m_currentLat;
    std::optional<double> m_currentLon;
    std::optional<Json> m_lastKpValue;
    QString m_kpColor; // the colour the Kp text was given last; empty before the first answer
    QString m_notamState;
    quint64 m_run = 0;
    bool m_runInFlight = false;
    TextVar m_locationVar{QStringLiteral("Standort wird ermittelt ...")};
    TextVar m_weatherVar{QStringLiteral("Wetter wird geladen ...")};
    TextVar m_kpVar{QStringLiteral("KP-Index wird geladen ...")};
    TextVar m_notamVar;
    ReadingState m_locationReading;
    ReadingState m_weatherReading;
    ReadingState m_kpReading;
    ReadingState m_notamReading;
};

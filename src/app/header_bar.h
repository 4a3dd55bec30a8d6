// SPDX-License-Identifier: MIT
#pragma once

#include "app/eliding_label.h"
#include "core/json.h"
#include "ui/text_var.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <utility>
#include <vector>

class Clock;
class ConfigDocument;
class ClickableLabel;
class LiveInfo;
class Platform;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;
class UpdateCheck;

// The coloured band at the top of the window: logo, title, the live information row, the clock,
// the gear and refresh buttons and the version labels. Follows changes of the dashboard's name,
// header colour and logo in the configuration.
class HeaderBar : public QObject {
    Q_OBJECT
public:
    HeaderBar(QWidget* root, const ConfigDocument& config, Clock& clock, LiveInfo& live, UpdateCheck& updates,
              QObject* parent = nullptr);

    // Builds the band into the root window's layout. notamShown: whether a NOTAM source is set now.
    void create_header(bool notamShown);
    // Window title and header title from the configured dashboard name.
    void update_dashboard_name_display();
    // Recolours every header widget with the configured header colour.
    void apply_header_color();
    // Gives a header text its colour; a colour that would not read on the header is shown in a
    // readable shade of its hue, now and after every recolouring.
    void setTextColor(QLabel* label, const QString& color);
    // Loads the custom or built-in logo off the UI thread and shows it when it arrives; what an
    // earlier load brings later is dropped.
    void load_logo_async();
    // Whether the newest load could not read the configured custom logo (the built-in one is shown).
    bool customLogoUnreadable() const { return m_customLogoUnreadable; }
    // One clock tick; the next follows a second later.
    void update_clock();

    // The colours of the Kp and NOTAM readings, through the contrast rule of setTextColor.
    void setKpColor(const QString& color);
    void setNotamColor(const QString& color);
    // Shows or hides the NOTAM label at the end of the info row.
    void setNotamLabelShown(bool shown);
    // Places the newer-version notice below the version, or takes it away.
    void setLatestVersionShown(bool shown);

    TextVar& clock_var() { return m_clockVar; }
    const QList<QWidget*>& header_widgets() const { return m_headerWidgets; }
    QFrame* frame() const { return m_header; }
    QLabel* logo_label() const { return m_logoLabel; }
    QLabel* title_label() const { return m_titleLabel; }
    QLabel* clock_label() const { return m_clockLabel; }
    ElidingLabel* location_label() const { return m_locationLabel; }
    ElidingLabel* weather_label() const { return m_weatherLabel; }
    ElidingLabel* kp_label() const { return m_kpLabel; }
    ElidingLabel* notam_label() const { return m_notamLabel; }
    ClickableLabel* latest_version_label() const { return m_latestVersionLabel; }
    const QImage& logo_image() const { return m_logoImage; }

signals:
    void settingsRequested();
    void refreshRequested();
    // After a recolouring; the Kp label takes its colour again.
    void recoloured();
    // The newest logo load has ended, whether or not it brought a picture.
    void logoLoaded();

private:
    void showLogo(const QImage& image);
    void showTextColor(QLabel* label, const QString& given);

    QWidget* m_root;
    const Json& m_config; // the document itself: it stays the same object when it is replaced
    Clock& m_clock;
    LiveInfo& m_live;
    UpdateCheck& m_updates;
    TextVar m_clockVar{QStringLiteral("--:--:--")};

    QFrame* m_header = nullptr;
    QFrame* m_infoRow = nullptr;
    QGridLayout* m_buttonGrid = nullptr;
    QLabel* m_logoLabel = nullptr;
    QLabel* m_titleLabel = nullptr;
    ElidingLabel* m_locationLabel = nullptr;
    ElidingLabel* m_weatherLabel = nullptr;
    ElidingLabel* m_kpLabel = nullptr;
    ElidingLabel* m_notamLabel = nullptr;
    QLabel* m_clockLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    ClickableLabel* m_latestVersionLabel = nullptr;
    QList<QWidget*> m_headerWidgets;
    QString m_headerColor;
    // Every header text with the colour it was given, before the contrast rule.
    std::vector<std::pair<QLabel*, QString>> m_givenTextColors;
    QImage m_logoImage;
    int m_logoRun = 0;
    bool m_customLogoUnreadable = false;
};

// SPDX-License-Identifier: MIT
#include "app/header_bar.h"
#include "core/shown_text.h"

#include "app/config_document.h"
#include "app/eliding_label.h"
#include "app/live_info.h"
#include "app/update_check.h"
#include "core/branding.h"
#include "core/clock.h"
#include "core/console_log.h"
#include "core/constants.h"
#include "core/header_logo.h"
#include "core/helpers.h"
#include "core/off_ui_thread.h"
#include "core/text_contrast.h"
#include "ui/clickable_label.h"
#include "ui/device_pixels.h"
#include "ui/give_way_row_layout.h"
#include "ui/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds the window's header and keeps it in step with the configuration, the live readings and
// the clock. The constructor only subscribes to configuration changes; create_header() makes the
// widgets and fills m_headerWidgets and m_givenTextColors, the two lists that later recolouring
// walks. Text colours are stored as given and adapted to m_headerColor each time they are shown,
// so a new background can start again from the given ones. The logo is decoded on a worker and the
// clock re-arms its own timer; create_header() starts neither, so load_logo_async() and
// update_clock() have to be called as well.
template <typename Label>
Label* headerLabel(QWidget* parent, const char* name, const QFont& font, const char* textColor) {
    auto* label = new Label(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Names from the configuration and texts from outside answers are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setWidgetColors(label, QColor(), QColor(QString::fromLatin1(textColor)));
    return label;
}

} // namespace

HeaderBar::HeaderBar(QWidget* root, const ConfigDocument& config, Clock& clock, LiveInfo& live,
                     UpdateCheck& updates, QObject* parent)
    : QObject(parent), m_root(root), m_config(config.config_data()), m_clock(clock), m_live(live),
      m_updates(updates) {
    // A change of the whole document refreshes all three parts, a change of one section only its
    // own. A signal before create_header() does no harm: the title and logo labels are checked for
    // null, and the colour lists are still empty.
    connect(&config, &ConfigDocument::changed, this, [this](ConfigSection section) {
        const bool all = section == ConfigSection::Document;
        if (all || section == ConfigSection::DashboardName)
            update_dashboard_name_display();
        if (all || section == ConfigSection::HeaderColor)
            apply_header_color();
        if (all || section == ConfigSection::Logo)
            load_logo_async();
    });
}

// Needs a layout on m_root, to which the finished header is appended. notamShown sets only the
// first visibility of the NOTAM label; afterwards setNotamLabelShown() decides.
void HeaderBar::create_header(bool notamShown) {
    const QColor color(get_header_color(m_config));
    // A configured text that QColor cannot read gives an invalid colour, and the default takes its
    // place.
    const QColor background = color.isValid() ? color : QColor(DEFAULT_HEADER_COLOR);

    m_header = new QFrame(m_root);
    m_header->setObjectName(QStringLiteral("header_frame"));
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(18, 12, 18, 12);
    headerRow->setSpacing(0);

    auto* leftArea = new QFrame(m_header);
    auto* leftRow = new QHBoxLayout(leftArea);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->setSpacing(18);
    // With stretch 1 against 0 the left area takes all the spare width, which keeps clock and
    // buttons at the right edge.
    headerRow->addWidget(leftArea, 1);

    m_logoLabel = new QLabel(leftArea);
    m_logoLabel->setObjectName(QStringLiteral("logo_label"));
    m_logoLabel->setFocusPolicy(Qt::NoFocus);
    // The logo is decoded off the UI thread and usually comes after the first frame: its place is
    // kept from the start, so that nothing moves when it arrives.
    m_logoLabel->setMinimumSize(HEADER_LOGO_SIZE, HEADER_LOGO_SIZE);
    leftRow->addWidget(m_logoLabel, 0, Qt::AlignTop);

    auto* titleArea = new QFrame(leftArea);
    auto* titleColumn = new QVBoxLayout(titleArea);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(5);
    leftRow->addWidget(titleArea, 0, Qt::AlignVCenter);
    leftRow->addStretch(1);

    // A name may hold emoji, which the colour font draws wider: the label makes room for them.
    m_titleLabel = headerLabel<ClickableLabel>(titleArea, "title_label", uiFont(19, true), "white");
    m_titleLabel->setText(textAsShown(get_dashboard_title(m_config)));
    titleColumn->addWidget(m_titleLabel, 0, Qt::AlignLeft);

    m_infoRow = new QFrame(titleArea);
    auto* info = new GiveWayRowLayout(m_infoRow);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(14);
    titleColumn->addWidget(m_infoRow, 0, Qt::AlignLeft);

    m_locationLabel = headerLabel<ElidingLabel>(m_infoRow, "location_label", uiFont(9), "#EAF2FA");
    m_live.location_var().bind(m_locationLabel);
    m_weatherLabel = headerLabel<ElidingLabel>(m_infoRow, "weather_label", uiFont(9), "#EAF2FA");
    m_live.weather_var().bind(m_weatherLabel);
    m_kpLabel = headerLabel<ElidingLabel>(m_infoRow, "kp_label", uiFont(9), "#EAF2FA");
    m_live.kp_var().bind(m_kpLabel);
    m_notamLabel = headerLabel<ElidingLabel>(m_infoRow, "notam_label", uiFont(9, true), "#CBD5E1");
    m_live.notam_var().bind(m_notamLabel);
    // Read by their texts; what they open is the description.
    const std::pair<ElidingLabel*, const char*> websites[] = {{m_weatherLabel, "Wetter-Webseite öffnen"},
                                                              {m_kpLabel, "Kp-Index-Webseite öffnen"},
                                                              {m_notamLabel, "NOTAM-Portal öffnen"}};
    // The place label is left out: it opens nothing, so it gets neither the hand cursor nor
    // keyboard access.
    for (const auto& [label, opens] : websites) {
        label->setCursor(Qt::PointingHandCursor);
        label->setPressableByKeyboard();
        label->setAccessibleDescription(QString::fromUtf8(opens));
    }
    // Where the row is short of room the place gives way first, then the weather: the Kp index
    // and the NOTAM count stay whole while the others can still narrow.
    m_live.locationReading().bind(m_locationLabel);
    m_live.weatherReading().bind(m_weatherLabel);
    m_live.kpReading().bind(m_kpLabel);
    m_live.notamReading().bind(m_notamLabel);
    info->addWidget(m_locationLabel, 1);
    info->addWidget(m_weatherLabel, 2);
    info->addWidget(m_kpLabel, 3);
    info->addWidget(m_notamLabel, 4);
    m_notamLabel->setVisible(notamShown);

    auto* rightArea = new QFrame(m_header);
    auto* rightColumn = new QVBoxLayout(rightArea);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(6);
    headerRow->addWidget(rightArea, 0);

    m_clockLabel = headerLabel<QLabel>(rightArea, "clock_label", uiFont(15, true), "white");
    m_clockVar.bind(m_clockLabel);
    rightColumn->addWidget(m_clockLabel, 0, Qt::AlignRight);

    auto* buttons = new QFrame(rightArea);
    m_buttonGrid = new QGridLayout(buttons);
    m_buttonGrid->setContentsMargins(0, 0, 0, 0);
    m_buttonGrid->setHorizontalSpacing(0);
    m_buttonGrid->setVerticalSpacing(0);
    rightColumn->addWidget(buttons, 0, Qt::AlignRight);

    auto* gear = new QPushButton(QString::fromUtf8("⚙"), buttons);
    gear->setObjectName(QStringLiteral("settings_button"));
    apply_named_style(gear, NamedStyle::SmallButton);
    // Room for three characters of text, with the style's padding around them.
    const int gearPadding = gear->sizeHint().width() - gear->fontMetrics().horizontalAdvance(gear->text());
    // The padding is what the style adds to the bare glyph. With a hint of 30 and a glyph of 12 it
    // is 18; digits 7 wide then ask for 3 * 7 + 18 = 39, which wins over 30. The maximum keeps the
    // button from falling below its own hint.
    gear->setFixedWidth(std::max(gear->sizeHint().width(),
                                 gear->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 3 + gearPadding));
    gear->setToolTip(QStringLiteral("Einstellungen (Strg+,)"));
    gear->setAccessibleName(QStringLiteral("Einstellungen"));
    connect(gear, &QPushButton::clicked, this, &HeaderBar::settingsRequested);
    auto* refresh = new QPushButton(QString::fromUtf8("↻ Aktualisieren"), buttons);
    refresh->setObjectName(QStringLiteral("refresh_button"));
    apply_named_style(refresh, NamedStyle::SmallButton);
    refresh->setToolTip(QStringLiteral("Live-Daten aktualisieren (F5)"));
    refresh->setAccessibleName(QStringLiteral("Aktualisieren"));
    connect(refresh, &QPushButton::clicked, this, &HeaderBar::refreshRequested);
    m_buttonGrid->addWidget(gear, 0, 0, Qt::AlignRight);
    m_buttonGrid->addWidget(refresh, 0, 1, Qt::AlignRight);

    m_versionLabel = headerLabel<QLabel>(buttons, "version_label", uiFont(8), "#E2E8F0");
    m_versionLabel->setText(QStringLiteral("Version ") + APP_VERSION);
    m_versionLabel->setContentsMargins(0, 2, 0, 0);
    // Spans both button columns, so a long version text does not push the two buttons apart.
    m_buttonGrid->addWidget(m_versionLabel, 1, 0, 1, 2, Qt::AlignRight);

    m_latestVersionLabel =
        headerLabel<ClickableLabel>(buttons, "latest_version_label", uiFont(8, true), "#FF3B30");
    m_latestVersionLabel->setCursor(Qt::PointingHandCursor);
    m_latestVersionLabel->setPressableByKeyboard();
    m_latestVersionLabel->setAccessibleDescription(QStringLiteral("Neue Version herunterladen"));
    m_latestVersionLabel->setContentsMargins(0, 1, 0, 0);
    m_updates.latest_version_var().bind(m_latestVersionLabel);
    // It has a parent but no grid cell yet: setLatestVersionShown() puts it into row 2 when there
    // is something to show.
    m_latestVersionLabel->hide();

    // Whatever should follow the header's background has to be in this list, since
    // apply_header_color() walks it too. The two push buttons are absent and keep the colours of
    // their named style.
    m_headerWidgets = {m_header,  leftArea,     titleArea,    m_infoRow,       rightArea,
                       buttons,   m_logoLabel,  m_titleLabel, m_locationLabel, m_weatherLabel,
                       m_kpLabel, m_notamLabel, m_clockLabel, m_versionLabel,  m_latestVersionLabel};
    for (QWidget* widget : m_headerWidgets)
        setWidgetColors(widget, background);
    // Set before the first showTextColor() below, which measures each text colour against it.
    m_headerColor = background.name();
    // The light default header takes the recolouring's title colour from the start.
    const bool lightDefault = background == QColor(DEFAULT_HEADER_COLOR);
    const QString titleColor = lightDefault ? headerTextColor(DEFAULT_HEADER_COLOR) : QStringLiteral("white");
    // On the default header the version shares the title's colour, just as apply_header_color()
    // gives both the same one, so a later recolouring to the same background does not change them.
    const QString versionColor = lightDefault ? titleColor : QStringLiteral("#E2E8F0");
    // The Kp and NOTAM texts take the colours of their readings later; until then they read like
    // the other info texts.
    m_givenTextColors = {{m_titleLabel, titleColor},
                         {m_locationLabel, QStringLiteral("#EAF2FA")},
                         {m_weatherLabel, QStringLiteral("#EAF2FA")},
                         {m_kpLabel, QStringLiteral("#EAF2FA")},
                         {m_notamLabel, QStringLiteral("#CBD5E1")},
                         {m_clockLabel, QStringLiteral("white")},
                         {m_versionLabel, versionColor},
                         {m_latestVersionLabel, QStringLiteral("#FF3B30")}};
    // The list keeps the given colours; the labels get the version readable on this background.
    for (const auto& [label, given] : m_givenTextColors)
        showTextColor(label, given);

    m_root->layout()->addWidget(m_header);
}

// The window title is fixed; the configured name appears only in the header's label, which may not
// exist yet.
void HeaderBar::update_dashboard_name_display() {
    m_root->setWindowTitle(QStringLiteral("Dashboard"));
    if (m_titleLabel)
        m_titleLabel->setText(textAsShown(get_dashboard_title(m_config)));
}

void HeaderBar::apply_header_color() {
    const QColor color(get_header_color(m_config));
    // With an unreadable colour the widgets and m_headerColor stay as they were; only the text
    // colours are gone through again.
    if (color.isValid()) {
        for (QWidget* widget : m_headerWidgets)
            setWidgetColors(widget, color);
        m_headerColor = color.name();
    }
    const QString text = headerTextColor(get_header_color(m_config));
    // Bound by reference, so the new colours replace the stored ones. Title and version follow the
    // background and the update hint gets its darker red. The other labels keep what they were
    // given, such as a colour from setKpColor(), and are only adapted anew.
    for (auto& [label, given] : m_givenTextColors) {
        if (label == m_titleLabel || label == m_versionLabel)
            given = text;
        else if (label == m_latestVersionLabel)
            given = QStringLiteral("#DC2626");
        showTextColor(label, given);
    }
    // Sent last, so that receivers find the new background and text colours in place.
    emit recoloured();
}

// Remembers the colour as well as showing it, so it outlasts the next change of background. A
// label that is not in the list is ignored, which covers calls before create_header(), when the
// list is empty.
void HeaderBar::setTextColor(QLabel* label, const QString& color) {
    for (auto& [known, given] : m_givenTextColors) {
        if (known == label) {
            given = color;
            showTextColor(label, given);
        }
    }
}

// The adapted colour goes to the label only and is not written back to the list. Otherwise each
// change of background would start from the previous adaptation and the texts would drift away
// from their given colours.
void HeaderBar::showTextColor(QLabel* label, const QString& given) {
    setWidgetColors(label, QColor(), QColor(readableTextColor(m_headerColor, given)));
}

void HeaderBar::setKpColor(const QString& color) {
    setTextColor(m_kpLabel, color);
}

void HeaderBar::setNotamColor(const QString& color) {
    setTextColor(m_notamLabel, color);
}

void HeaderBar::setNotamLabelShown(bool shown) {
    if (m_notamLabel)
        m_notamLabel->setVisible(shown);
}

void HeaderBar::setLatestVersionShown(bool shown) {
    if (!m_latestVersionLabel)
        return;
    if (shown) {
        // Row 2 lies under the version line and spans both button columns like it.
        m_buttonGrid->addWidget(m_latestVersionLabel, 2, 0, 1, 2, Qt::AlignRight);
        m_latestVersionLabel->show();
    } else {
        // Taking a widget out of a layout neither hides nor deletes it: hide() is still needed,
        // and the label stays ready for the next time.
        m_buttonGrid->removeWidget(m_latestVersionLabel);
        m_latestVersionLabel->hide();
    }
}

void HeaderBar::load_logo_async() {
    // Paths and pixel ratio are read here on the UI thread and copied into the lambda, so the
    // worker touches neither the configuration nor a widget.
    const QString customPath = get_logo_path(m_config);
    const QString builtInPath = get_bundled_asset_path(DEFAULT_APP_LOGO_FILE);
    // A large picture decodes for a second: only the newest load may show its picture.
    const int run = ++m_logoRun;
    const qreal ratio = pixelRatioOf(m_root);
    const auto load = [customPath, builtInPath, ratio] {
        return loadHeaderLogo(customPath, builtInPath, ratio);
    };
    runOffUiThread(this, load, [this, run](const HeaderLogo& logo) {
        // Say load 1 is still decoding when load 2 starts: m_logoRun is then 2, and load 1 returns
        // with run 1 and is dropped, whichever finishes first. Its console lines and its
        // unreadable flag are dropped with it.
        if (run != m_logoRun)
            return;
        for (const QString& line : logo.consoleLines)
            consoleLine(line);
        m_customLogoUnreadable = logo.customUnreadable;
        // From now on the picture alone decides the place (a small one, or none, takes less).
        if (m_logoLabel)
            m_logoLabel->setMinimumSize(0, 0);
        // Without a picture the one already shown stays.
        if (!logo.image.isNull())
            showLogo(logo.image);
        // Also sent when no picture came out, but not for a load that was overtaken. The flag and
        // the picture are up to date by then.
        emit logoLoaded();
    });
}

// The image is kept in m_logoImage even while there is no label to show it.
void HeaderBar::showLogo(const QImage& image) {
    m_logoImage = image;
    if (m_logoLabel) {
        m_logoLabel->setText(QString());
        m_logoLabel->setPixmap(QPixmap::fromImage(image));
    }
}

namespace {
// Past the turn of the second, so that a timer firing a little early still shows the new second.
constexpr int CLOCK_TICK_SLACK_MS = 5;
} // namespace

// Shows the time and schedules its own next call, so one call starts the clock for good. Another
// call from outside would start a second chain of timers beside the first.
void HeaderBar::update_clock() {
    // One reading serves both the text and the delay; two could fall on either side of a second's
    // turn and disagree.
    const QDateTime now = m_clock.now();
    m_clockVar.set(now.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss")));
    // One wake-up a second, just after the second turns, so the shown second is never late by
    // up to a second and no tick is spent on an unchanged text.
    const int untilNextSecond = 1000 - now.time().msec();
    // A coarse timer may be off by about 5 percent, some 37 ms on a wait of 750, far more than the
    // slack covers. With this as context the chain ends when the header bar is destroyed.
    QTimer::singleShot(untilNextSecond + CLOCK_TICK_SLACK_MS, Qt::PreciseTimer, this,
                       &HeaderBar::update_clock);
}

// SPDX-License-Identifier: MIT
#include "app/header_bar.h"
#include "core/shown_text.h"

#include "app/clickable_label.h"
#include "app/live_info.h"
#include "app/update_check.h"
#include "core/branding.h"
#include "core/clock.h"
#include "core/console_log.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "ui/theme.h"

#include <QFile>
#include <QFrame>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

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

struct LogoResult {
    QImage image;
    QString error; // empty on success; a console line otherwise
};

// Runs on a worker: decoding a user's picture may take long.
LogoResult loadLogo(const QString& customPath) {
    QString path;
    if (!customPath.isEmpty() && QFile::exists(customPath))
        path = customPath;
    else if (const QString builtIn = get_bundled_asset_path(DEFAULT_APP_LOGO_FILE); QFile::exists(builtIn))
        path = builtIn;
    if (path.isEmpty())
        return {{}, QStringLiteral("Dashboard Headerlogo nicht gefunden.")};
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return {{}, QStringLiteral("Dashboard Headerlogo: ") + reader.errorString()};
    return {fitHeaderLogo(image), {}};
}

} // namespace

HeaderBar::HeaderBar(QWidget* root, const Json& config, Clock& clock, LiveInfo& live, UpdateCheck& updates,
                     QObject* parent)
    : QObject(parent), m_root(root), m_config(config), m_clock(clock), m_live(live), m_updates(updates) {}

void HeaderBar::create_header(bool notamShown) {
    const QColor color(get_header_color(m_config));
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
    headerRow->addWidget(leftArea, 1);

    m_logoLabel = new QLabel(leftArea);
    m_logoLabel->setObjectName(QStringLiteral("logo_label"));
    m_logoLabel->setFocusPolicy(Qt::NoFocus);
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
    auto* info = new QHBoxLayout(m_infoRow);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(14);
    titleColumn->addWidget(m_infoRow, 0, Qt::AlignLeft);

    m_locationLabel = headerLabel<QLabel>(m_infoRow, "location_label", uiFont(9), "#EAF2FA");
    m_live.location_var().bind(m_locationLabel);
    m_weatherLabel = headerLabel<ClickableLabel>(m_infoRow, "weather_label", uiFont(9), "#EAF2FA");
    m_live.weather_var().bind(m_weatherLabel);
    m_kpLabel = headerLabel<ClickableLabel>(m_infoRow, "kp_label", uiFont(9), "#EAF2FA");
    m_kpLabel->setFocusPolicy(Qt::NoFocus);
    m_live.kp_var().bind(m_kpLabel);
    m_notamLabel = headerLabel<ClickableLabel>(m_infoRow, "notam_label", uiFont(9, true), "#CBD5E1");
    m_live.notam_var().bind(m_notamLabel);
    for (QLabel* label : {static_cast<QLabel*>(m_weatherLabel), static_cast<QLabel*>(m_kpLabel),
                          static_cast<QLabel*>(m_notamLabel)})
        label->setCursor(Qt::PointingHandCursor);
    info->addWidget(m_locationLabel);
    info->addWidget(m_weatherLabel);
    info->addWidget(m_kpLabel);
    info->addWidget(m_notamLabel);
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
    gear->setFixedWidth(std::max(gear->sizeHint().width(),
                                 gear->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 3 + gearPadding));
    gear->setToolTip(QStringLiteral("Einstellungen (Strg+,)"));
    connect(gear, &QPushButton::clicked, this, &HeaderBar::settingsRequested);
    auto* refresh = new QPushButton(QString::fromUtf8("↻ Aktualisieren"), buttons);
    refresh->setObjectName(QStringLiteral("refresh_button"));
    apply_named_style(refresh, NamedStyle::SmallButton);
    refresh->setToolTip(QStringLiteral("Live-Daten aktualisieren (F5)"));
    connect(refresh, &QPushButton::clicked, this, &HeaderBar::refreshRequested);
    m_buttonGrid->addWidget(gear, 0, 0, Qt::AlignRight);
    m_buttonGrid->addWidget(refresh, 0, 1, Qt::AlignRight);

    m_versionLabel = headerLabel<QLabel>(buttons, "version_label", uiFont(8), "#E2E8F0");
    m_versionLabel->setText(QStringLiteral("Version ") + APP_VERSION);
    m_versionLabel->setContentsMargins(0, 2, 0, 0);
    m_buttonGrid->addWidget(m_versionLabel, 1, 0, 1, 2, Qt::AlignRight);

    m_latestVersionLabel =
        headerLabel<ClickableLabel>(buttons, "latest_version_label", uiFont(8, true), "#FF3B30");
    m_latestVersionLabel->setCursor(Qt::PointingHandCursor);
    m_latestVersionLabel->setContentsMargins(0, 1, 0, 0);
    m_updates.latest_version_var().bind(m_latestVersionLabel);
    m_latestVersionLabel->hide();

    m_headerWidgets = {m_header,  leftArea,     titleArea,    m_infoRow,       rightArea,
                       buttons,   m_logoLabel,  m_titleLabel, m_locationLabel, m_weatherLabel,
                       m_kpLabel, m_notamLabel, m_clockLabel, m_versionLabel,  m_latestVersionLabel};
    for (QWidget* widget : m_headerWidgets)
        setWidgetColors(widget, background);
    // White text on the light default header would be unreadable: the title and version take the
    // recolouring's text rule from the start.
    if (background == QColor(DEFAULT_HEADER_COLOR)) {
        const QColor dark(headerTextColor(DEFAULT_HEADER_COLOR));
        setWidgetColors(m_titleLabel, QColor(), dark);
        setWidgetColors(m_versionLabel, QColor(), dark);
    }
    m_ownTextColors = {{m_clockLabel, QStringLiteral("white")},
                       {m_locationLabel, QStringLiteral("#EAF2FA")},
                       {m_weatherLabel, QStringLiteral("#EAF2FA")}};
    applyOwnTextColors(background.name());
    // The Kp text takes the colours of its readings later; until the first arrives it reads like
    // the other info texts.
    setWidgetColors(m_kpLabel, QColor(),
                    QColor(readableOnHeader(background.name(), QStringLiteral("#EAF2FA"))));

    m_root->layout()->addWidget(m_header);
}

void HeaderBar::update_dashboard_name_display() {
    m_root->setWindowTitle(QStringLiteral("Dashboard"));
    if (m_titleLabel)
        m_titleLabel->setText(textAsShown(get_dashboard_title(m_config)));
}

void HeaderBar::apply_header_color() {
    const QColor color(get_header_color(m_config));
    if (color.isValid()) {
        for (QWidget* widget : m_headerWidgets)
            setWidgetColors(widget, color);
    }
    const QColor text(headerTextColor(get_header_color(m_config)));
    if (m_titleLabel) {
        setWidgetColors(m_titleLabel, QColor(), text);
        setWidgetColors(m_versionLabel, QColor(), text);
        setWidgetColors(m_latestVersionLabel, QColor(), QColor("#DC2626"));
    }
    if (color.isValid())
        applyOwnTextColors(color.name());
    emit recoloured();
}

void HeaderBar::applyOwnTextColors(const QString& headerColor) {
    for (const auto& [label, own] : m_ownTextColors)
        setWidgetColors(label, QColor(), QColor(readableOnHeader(headerColor, own)));
}

void HeaderBar::setNotamLabelShown(bool shown) {
    if (m_notamLabel)
        m_notamLabel->setVisible(shown);
}

void HeaderBar::setLatestVersionShown(bool shown) {
    if (!m_latestVersionLabel)
        return;
    if (shown) {
        m_buttonGrid->addWidget(m_latestVersionLabel, 2, 0, 1, 2, Qt::AlignRight);
        m_latestVersionLabel->show();
    } else {
        m_buttonGrid->removeWidget(m_latestVersionLabel);
        m_latestVersionLabel->hide();
    }
}

void HeaderBar::load_logo_async() {
    const QString customPath = get_logo_path(m_config);
    auto* watcher = new QFutureWatcher<LogoResult>(this);
    connect(watcher, &QFutureWatcher<LogoResult>::finished, this, [this, watcher] {
        const LogoResult result = watcher->result();
        watcher->deleteLater();
        if (!result.error.isEmpty())
            consoleLine(result.error);
        else
            showLogo(result.image);
    });
    watcher->setFuture(QtConcurrent::run(loadLogo, customPath));
}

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

void HeaderBar::update_clock() {
    const QDateTime now = m_clock.now();
    m_clockVar.set(now.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss")));
    // One wake-up a second, just after the second turns, so the shown second is never late by
    // up to a second and no tick is spent on an unchanged text.
    const int untilNextSecond = 1000 - now.time().msec();
    QTimer::singleShot(untilNextSecond + CLOCK_TICK_SLACK_MS, Qt::PreciseTimer, this,
                       &HeaderBar::update_clock);
}

// SPDX-License-Identifier: MIT
// The header band and the footer of the main window: what they show and what their clicks do.
#include "app/footer_bar.h"
#include "app/header_bar.h"
#include "app/live_info.h"
#include "app/status_lights.h"
#include "app/update_check.h"
#include "app/vpn_controller.h"
#include "core/header_logo.h"
#include "core/text_contrast.h"
#include "support/app_fixture.h"
#include "support/readable_color.h"
#include "ui/clickable_label.h"
#include "ui/emoji_text.h"

#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QToolTip>
#include <QtMath>

namespace {
// Both helpers read the palette, not painted pixels, so the colour tests hold only while the
// labels get their colours through the palette.
QColor background(const QWidget* widget) {
    return widget->palette().color(QPalette::Window);
}
QColor textColor(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}
// These are object names, looked up with findChild(). A header text missing here is not covered by
// the contrast test.
const QStringList HEADER_TEXTS = {"title_label", "location_label", "weather_label", "kp_label",
                                  "notam_label", "clock_label",    "version_label", "latest_version_label"};
} // namespace

// Each test builds its own AppFixture and starts a fresh application from it. Configuration,
// clock, environment and platform answers are set before start(), so that the first build of the
// window already sees them; later changes go through the running application's own objects.
class HeaderFooterTest : public QObject {
    Q_OBJECT
private slots:
    // Looks at the header directly after start(), while the info row still holds its waiting
    // texts, then changes one value by hand.
    void headerShowsTitleInfoRowAndVersion() {
        AppFixture fixture;
        fixture.writeConfig(
            R"({"settings": {"dashboard_name": "Leitstelle", "dashboard_name_v21_migrated": true}})");
        // With the clock held at a fixed time, the label can be compared to the second; 9:05:07
        // also shows that single digits are padded with zeros.
        fixture.clock.fixedNow = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7));
        DashboardApp& app = fixture.start();
        HeaderBar& header = app.header();

        // The window title stays without the configured name, which appears only in the header's
        // title.
        QCOMPARE(app.rootWidget()->windowTitle(), QStringLiteral("Dashboard"));
        QCOMPARE(header.title_label()->text(), QStringLiteral("Dashboard Leitstelle"));
        QCOMPARE(header.clock_label()->text(), QStringLiteral("04.03.2026  09:05:07"));
        auto* location = app.rootWidget()->findChild<QLabel*>(QStringLiteral("location_label"));
        QVERIFY(location);
        QCOMPARE(location->text(), QStringLiteral("Standort wird ermittelt ..."));
        QCOMPARE(header.weather_label()->text(), QStringLiteral("Wetter wird geladen ..."));
        QCOMPARE(header.kp_label()->text(), QStringLiteral("KP-Index wird geladen ..."));
        auto* version = app.rootWidget()->findChild<QLabel*>(QStringLiteral("version_label"));
        QVERIFY(version);
        QCOMPARE(version->text(), QStringLiteral("Version 2.1"));
        // On the default light header the title and version are dark from the start.
        QCOMPARE(textColor(header.title_label()), QColor("#334155"));
        // The version text has a paler colour on a dark header, see
        // customHeaderColourKeepsWhiteTitle(); on the light default it shares the title's dark
        // shade.
        QCOMPARE(textColor(version), QColor("#334155"));
        // The pale info texts read in a darker shade there until their values arrive.
        QCOMPARE(textColor(location), shownOn("#DDE3EA", "#EAF2FA"));
        // shownOn() gets the header's colour first and the intended text colour second. The
        // intended pale shade itself appears on a dark header.
        QCOMPARE(textColor(header.weather_label()), shownOn("#DDE3EA", "#EAF2FA"));
        QCOMPARE(textColor(header.kp_label()), shownOn("#DDE3EA", "#EAF2FA"));
        // The newer-version notice exists but is not shown until an update is found.
        QVERIFY(!header.latest_version_label()->isVisible());
        auto* gear = app.rootWidget()->findChild<QPushButton*>(QStringLiteral("settings_button"));
        auto* refresh = app.rootWidget()->findChild<QPushButton*>(QStringLiteral("refresh_button"));
        QVERIFY(gear && refresh);
        QCOMPARE(gear->text(), QString::fromUtf8("⚙"));
        QCOMPARE(refresh->text(), QString::fromUtf8("↻ Aktualisieren"));
        // Three characters wide besides its 7 px padding on each side, however narrow the gear is.
        QVERIFY(gear->width() >= 3 * gear->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 2 * 7);
        // Live texts follow their values at once.
        app.liveInfo().weather_var().set(QStringLiteral("Bewölkt"));
        // There is no event loop turn between setting the value and this check, so the label has
        // to follow within the call to set().
        QCOMPARE(header.weather_label()->text(), QStringLiteral("Bewölkt"));
        // recolouringSetsBackgroundsAndTitleText() walks through this same list, so a header
        // widget left out of it would keep its old background there unnoticed. The count has to
        // change together with the header's widgets.
        QCOMPARE(header.header_widgets().size(), 15);
    }

    // Names from the configuration and texts built from outside answers are shown as written, never
    // read as markup, and their emoji fit into the label.
    void labelsShowTheirTextAsWritten_data() {
        // The label column holds an object name. It also decides in the test which value the text
        // is sent through.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("title") << "title_label" << QString::fromUtf8("Dashboard <i>Büro</i> ☀");
        QTest::newRow("place") << "location_label"
                               << QString::fromUtf8("📍 <b>Bad Homburg vor der Höhe</b>, Hessen, DE");
        QTest::newRow("weather") << "weather_label"
                                 << QString::fromUtf8("<u>Leichter Regen</u> ☀ 12 °C, Wind 20 km/h");
        QTest::newRow("kp") << "kp_label" << QString::fromUtf8("☀ KP-Index nicht verfügbar");
        QTest::newRow("vpn profile") << "vpn_footer_label" << QString::fromUtf8("VPN: <i>Büro</i>");
    }
    // The title takes its text from the configuration, the other labels from their live values.
    // Each must return the text unchanged, tags and emoji included, and be wide enough for it.
    void labelsShowTheirTextAsWritten() {
        QFETCH(QString, label);
        QFETCH(QString, text);
        AppFixture fixture;
        // The configured name is only the part after "Dashboard ", so the title row's expected
        // text is that word, a space and this name.
        fixture.writeConfig(QString::fromUtf8(R"({"settings": {"dashboard_name": "<i>Büro</i> ☀",
                                                  "dashboard_name_v21_migrated": true}})")
                                .toUtf8());
        DashboardApp& app = fixture.start();
        // The title row matches none of these branches, because start() has already built its text
        // from the configured name.
        if (label == QLatin1String("location_label"))
            app.liveInfo().location_var().set(text);
        else if (label == QLatin1String("weather_label"))
            app.liveInfo().weather_var().set(text);
        else if (label == QLatin1String("kp_label"))
            app.liveInfo().kp_var().set(text);
        else if (label == QLatin1String("vpn_footer_label"))
            app.vpn().vpn_status_var().set(text);
        auto* shown = app.rootWidget()->findChild<QLabel*>(label);
        QVERIFY(shown);
        QCOMPARE(shown->text(), text);
        // As markup the text would be drawn shorter than its letters written out.
        const int written = qCeil(std::max<qreal>(QFontMetricsF(shown->font()).horizontalAdvance(text),
                                                  emojiTextWidth(text, shown->font())));
        // Laid out at once, row by row up to the window, before a live answer may replace the text.
        for (QWidget* widget = shown; widget; widget = widget->parentWidget())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The needed width is the larger of the plain and the emoji-aware measurement, rounded up
        // since widgets are whole pixels wide: a text of 120.3 pixels needs a label of 121.
        QVERIFY2(shown->width() >= written,
                 qPrintable(QStringLiteral("%1 < %2").arg(shown->width()).arg(written)));
    }

    // On a dark header the intended colours already read well, so they are expected literally
    // here, without shownOn().
    void customHeaderColourKeepsWhiteTitle() {
        AppFixture fixture;
        fixture.writeConfig("{\"settings\": {\"header_color\": \"#1E3A8A\"}}");
        DashboardApp& app = fixture.start();
        QCOMPARE(background(app.header().frame()), QColor("#1E3A8A"));
        QCOMPARE(textColor(app.header().title_label()), QColor("white"));
        QCOMPARE(textColor(app.rootWidget()->findChild<QLabel*>(QStringLiteral("version_label"))),
                 QColor("#E2E8F0"));
        // No Kp value has arrived yet, so this is the label's waiting colour and not one of the
        // colours that depend on the index.
        QCOMPARE(textColor(app.header().kp_label()), QColor("#EAF2FA"));
    }

    // A source can come from the settings or from an environment variable. Either one alone is
    // enough to show the label.
    void notamLabelOnlyWithASource_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<bool>("shown");
        QTest::newRow("none") << QByteArray("{}") << QString() << false;
        QTest::newRow("from the settings")
            << QByteArray("{\"settings\": {\"notam_api_url\": \"https://notam.example/api\"}}") << QString()
            << true;
        QTest::newRow("from the environment") << QByteArray("{}") << "https://notam.example/env" << true;
        // A setting made of spaces counts as no setting: the label stays hidden just as in the
        // first row.
        QTest::newRow("blank setting, no environment")
            << QByteArray(R"({"settings": {"notam_api_url": "  "}})") << QString() << false;
    }
    void notamLabelOnlyWithASource() {
        QFETCH(QByteArray, config);
        QFETCH(QString, environment);
        QFETCH(bool, shown);
        AppFixture fixture;
        fixture.writeConfig(config);
        // The variable is inserted only when the row names one, so the other rows run with it
        // absent and not merely empty. It has to be there before start().
        if (!environment.isEmpty())
            fixture.platform.env.insert(QStringLiteral("DASHBOARD_NOTAM_API_URL"), environment);
        DashboardApp& app = fixture.start();
        // isVisible() is true only if the parents are visible too, so the rows expecting true also
        // need the window to be shown by now.
        QCOMPARE(app.header().notam_label()->isVisible(), shown);
    }

    // The second row sets the default colour again, spelled in lower case. The title must still
    // get the dark shade of the light default, so the spelling of the colour must not matter.
    void recolouringSetsBackgroundsAndTitleText_data() {
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("titleColor");
        QTest::addColumn<QString>("clockColor");
        QTest::newRow("dark blue") << "#1E3A8A"
                                   << "#FFFFFF"
                                   << "#FFFFFF";
        // On the light default the clock's own white would vanish: it reads in grey.
        QTest::newRow("default in lower case") << "#dde3ea"
                                               << "#334155" << shownOn("#DDE3EA", "white").name();
    }
    // Starts on the default header and changes the colour while the application runs; the colour
    // tests with a configured header cover the other way, where it is known at the start.
    void recolouringSetsBackgroundsAndTitleText() {
        QFETCH(QString, color);
        QFETCH(QString, titleColor);
        QFETCH(QString, clockColor);
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        HeaderBar& header = app.header();
        // Fixes the starting point: without a configured colour the header has this shade, the
        // same one the shownOn() expectations in this class are computed for.
        QCOMPARE(background(header.frame()), QColor("#DDE3EA"));
        app.config().setHeaderColor(color);
        // No events are processed after setHeaderColor(), so all widgets in the list must have
        // their new background when that call returns.
        for (QWidget* widget : header.header_widgets())
            QCOMPARE(background(widget), QColor(color));
        QCOMPARE(textColor(header.title_label()), QColor(titleColor));
        // The notice is recoloured although it is hidden at this point; otherwise it would appear
        // in a colour meant for the former header. Its intended red goes through
        // readableTextColor() because it may not read on the chosen background.
        QCOMPARE(textColor(header.latest_version_label()),
                 QColor(readableTextColor(color, QStringLiteral("#DC2626"))));
        QCOMPARE(textColor(header.clock_label()), QColor(clockColor));
    }

    // Every header text reads on every header colour, at least 3:1, at start and after a
    // recolouring; a colour that reads as given is shown exactly as given.
    void everyHeaderTextReadsOnItsHeader_data() {
        // With recolour false, the colour is in the configuration before the start; with true, it
        // is chosen afterwards. Only labels in keptAsGiven must show an exact colour, the others
        // just need enough contrast.
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("recolour");
        QTest::addColumn<double>("kp");
        QTest::addColumn<QString>("notamState");
        QTest::addColumn<QStringList>("keptAsGiven"); // "label=colour"
        QTest::newRow("near-white at start") << "#F8FAFC" << false << 4.0 << "clear" << QStringList();
        QTest::newRow("near-white chosen") << "#F8FAFC" << true << 4.0 << "clear" << QStringList();
        QTest::newRow("default at start")
            << "#DDE3EA" << false << 7.0 << "active"
            << QStringList{"title_label=#334155", "version_label=#334155", "kp_label=#DC2626"};
        // The Kp and NOTAM labels are not listed for this red header, so their shade may be
        // adapted as long as the contrast is reached.
        QTest::newRow("red chosen") << "#DC2626" << true << 2.0 << "clear"
                                    << QStringList{"title_label=#FFFFFF", "version_label=#FFFFFF",
                                                   "clock_label=white"};
        // Together with the next row this pins three of the state colours as given on dark blue:
        // Kp 4, Kp 5 and the two NOTAM states "checking" and "active" each have their own shade.
        QTest::newRow("dark blue at start")
            << "#1E3A8A" << false << 4.0 << "checking"
            << QStringList{"title_label=white",      "version_label=#E2E8F0", "clock_label=white",
                           "location_label=#EAF2FA", "weather_label=#EAF2FA", "kp_label=#EAB308",
                           "notam_label=#CBD5E1"};
        QTest::newRow("dark blue chosen")
            << "#1E3A8A" << true << 5.0 << "active" << QStringList{"kp_label=#F97316", "notam_label=#FF6B6B"};
    }
    // Brings the Kp and NOTAM labels into a chosen state, recolours if the row asks for it, and
    // then measures every text against the header.
    void everyHeaderTextReadsOnItsHeader() {
        QFETCH(QString, color);
        QFETCH(bool, recolour);
        QFETCH(double, kp);
        QFETCH(QString, notamState);
        QFETCH(QStringList, keptAsGiven);
        AppFixture fixture;
        Json config = Json::object();
        // A configured source is needed for the NOTAM label to be shown at all; this one points to
        // the local machine, so no outside service is asked.
        config["settings"]["notam_api_url"] = "http://127.0.0.1:9/n";
        if (!recolour)
            config["settings"]["header_color"] = color.toStdString();
        fixture.writeConfig(QByteArray::fromStdString(config.dump()));
        DashboardApp& app = fixture.start();
        // The first run fails at once on the closed ports; the readings below come after it.
        QTRY_COMPARE(app.liveInfo().notam_var().get(), QStringLiteral("NOTAM 15 km: Standort fehlt"));
        // Both waits are needed: a failure arriving after the lines below would put its own text
        // and colour in place of the state under test.
        QTRY_COMPARE(app.liveInfo().kp_var().get(), QString::fromUtf8("☀ KP-Index nicht verfügbar"));
        // The Kp value goes directly to the colouring step, so the label changes its colour
        // without a real answer from the service.
        app.liveInfo().apply_kp_color(Json(kp));
        app.liveInfo().set_notam_status(notamState, QStringLiteral("NOTAM 15 km: keine"));
        if (recolour) {
            // Recolouring comes after the readings on purpose: it then has to work out the
            // state-dependent colours anew for the new background, not only the fixed ones.
            app.config().setHeaderColor(color);
        }
        const QColor header(color);
        for (const QString& name : HEADER_TEXTS) {
            const auto* label = app.rootWidget()->findChild<QLabel*>(name);
            QVERIFY(label);
            // The contrast below is computed against the header colour, which means something only
            // if the label really has that background.
            QCOMPARE(background(label), header);
            // The ratio comes from the colour the label has now, so a shade that was adapted for
            // readability is judged by its result and not by the intended colour.
            const double contrast = contrastRatio(textColor(label), header);
            QVERIFY2(
                contrast >= READABLE_CONTRAST,
                qPrintable(QStringLiteral("%1 %2: %3").arg(name, textColor(label).name()).arg(contrast)));
        }
        for (const QString& kept : keptAsGiven) {
            const QStringList parts = kept.split(QLatin1Char('='));
            // Comparing QColor values and not strings lets a row write "white" or "#FFFFFF" for
            // the same colour.
            QCOMPARE(textColor(app.rootWidget()->findChild<QLabel*>(parts[0])), QColor(parts[1]));
        }
    }

    // A text the row has no room for ends in "…" and shows its whole text as a tooltip; the place
    // gives way first, then the weather, while the Kp index and the NOTAM count stay whole.
    void headerTextsGiveWayInTurn_data() {
        // The widths form a falling series around the same four texts. At 1350 nothing is cut, at
        // 1250 only the place, and at 1000 the place and the weather; the Kp and NOTAM labels have
        // no column because they are never expected to be cut.
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("placeCut");
        QTest::addColumn<bool>("weatherCut");
        QTest::newRow("wide: all whole") << 2200 << false << false;
        QTest::newRow("default width: all whole") << 1350 << false << false;
        QTest::newRow("narrower: the place gives way") << 1250 << true << false;
        QTest::newRow("minimum width: the weather too") << 1000 << true << true;
    }
    // Fills the info row with long texts, sets the window width, and compares what each label
    // draws with its full text and its tooltip.
    void headerTextsGiveWayInTurn() {
        QFETCH(int, windowWidth);
        QFETCH(bool, placeCut);
        QFETCH(bool, weatherCut);
        AppFixture fixture;
        fixture.writeConfig("{\"settings\": {\"notam_api_url\": \"http://127.0.0.1:9/n\"}}");
        DashboardApp& app = fixture.start();
        HeaderBar& header = app.header();
        // The first NOTAM result has to be in before the texts are set, or it would replace the
        // longer one set below and change the room the other labels get.
        QTRY_COMPARE(app.liveInfo().notam_var().get(), QStringLiteral("NOTAM 15 km: Standort fehlt"));
        app.liveInfo().location_var().set(QString::fromUtf8("📍 Frankfurt am Main, Hesse, Germany"));
        app.liveInfo().weather_var().set(
            QString::fromUtf8("🌡 11.4 °C | Bedeckt | 💧 62 % | Wind 14.8 km/h"));
        app.liveInfo().kp_var().set(QString::fromUtf8("☀ KP-Index: 4 (21:05 UTC)"));
        app.liveInfo().notam_var().set(QStringLiteral("NOTAM 15 km: Verbindungsfehler"));
        app.rootWidget()->resize(windowWidth, 850);
        // The window may take its new size only after some events, and the layout rounds below are
        // of use only once the width is final.
        QTRY_COMPARE(app.rootWidget()->width(), windowWidth);
        for (int round = 0; round < 4; ++round) // the row, its column, the header, the window
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        LiveInfo& live = app.liveInfo();
        const QList<std::tuple<ElidingLabel*, bool, ReadingState*>> labels = {
            {header.location_label(), placeCut, &live.locationReading()},
            {header.weather_label(), weatherCut, &live.weatherReading()},
            {header.kp_label(), false, &live.kpReading()},
            {header.notam_label(), false, &live.notamReading()}};
        // text() stays the full text even when the label is cut; shownText() is what is drawn.
        // Comparing the two tells whether a label gave way, and the check runs in both directions,
        // so an unneeded cut fails as well.
        for (const auto& [label, cut, reading] : labels) {
            const QString shown = label->shownText();
            const QString name = label->objectName();
            // Measured with emojiTextWidth(), because emoji can take a different width from the
            // one plain font metrics report. The text must fit the inner area, without the label's
            // margins.
            QVERIFY2(emojiTextWidth(shown, label->font()) <= label->contentsRect().width(), qPrintable(name));
            QCOMPARE(shown != label->text(), cut);
            if (cut) {
                QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
                // Without the final "…" the shown text must be the beginning of the full one, so
                // letters are dropped from the end only.
                QVERIFY2(label->text().startsWith(shown.chopped(1)), qPrintable(shown));
            }
            // The whole text as a tooltip exactly where it is cut, the readings below it.
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
            // Sending the help event directly opens the tooltip at once, with no real mouse
            // pointer and no hover delay.
            QApplication::sendEvent(label, &help);
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text().startsWith(label->text() + QLatin1Char('\n')), cut);
            // For a cut label the expected tooltip is the full text, a line break and the
            // reading's note; for a whole one it is the note alone, so the text is not repeated.
            QCOMPARE(QToolTip::text(),
                     (cut ? label->text() + QLatin1Char('\n') : QString()) + reading->note());
            QToolTip::hideText();
        }
        // The weather narrows only once the place has nothing left to give.
        if (weatherCut)
            QCOMPARE(header.location_label()->shownText(), QString(QChar(0x2026)));
    }

    // Sets the notice's text and shows it by hand, so no update search has to find anything. Both
    // positions are read after the layout has run.
    void newerVersionNoticeStandsBelowTheVersion() {
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        HeaderBar& header = app.header();
        auto* version = app.rootWidget()->findChild<QLabel*>(QStringLiteral("version_label"));
        ClickableLabel* notice = header.latest_version_label();
        app.updates().latest_version_var().set(QStringLiteral("Neueste Version: 2.2"));
        header.setLatestVersionShown(true);
        // Visibility alone is not enough: right after being shown the notice may have no height
        // yet, and its position would say nothing.
        QTRY_VERIFY(notice->isVisible() && notice->height() > 0);
        // geometry() is relative to the parent widget, so the comparisons below are valid only
        // while both labels share one parent.
        QCOMPARE(notice->parentWidget(), version->parentWidget());
        // bottom() is the last pixel row inside the version label, hence the strict comparison: a
        // label at top 10 and 20 high ends at 29, and the notice may start at 30.
        QVERIFY2(notice->geometry().top() > version->geometry().bottom(),
                 qPrintable(QStringLiteral("notice at %1, version ends at %2")
                                .arg(notice->geometry().top())
                                .arg(version->geometry().bottom())));
        // Both right-aligned across the button grid.
        QCOMPARE(notice->geometry().right(), version->geometry().right());
        header.setLatestVersionShown(false);
        QVERIFY(!notice->isVisible());
        QVERIFY(version->isVisible());
    }

    // An invalid size means that no file is written, though the configuration still names one. The
    // broken file is picked by its name, and its size of 1 x 1 is not used.
    void logoFromTheCustomPathOrTheBuiltIn_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("customShown");
        // Stored as an int to match the column's type; the test turns it back into QImage::Format.
        const int rgb = QImage::Format_RGB32;
        QTest::newRow("custom 300 x 100") << QSize(300, 100) << rgb << "logo.png" << true;
        QTest::newRow("custom gone: the built-in logo") << QSize() << rgb << "logo.png" << false;
        // 8000 * 6000 makes 48 million pixels, 192,000,000 bytes at 4 bytes each, so it also
        // passes through the reading of large pictures at a reduced size.
        QTest::newRow("48 megapixel photo") << QSize(8000, 6000) << rgb << "foto.jpg" << true;
        QTest::newRow("6000 x 4000 at 16 bits a channel")
            << QSize(6000, 4000) << int(QImage::Format_RGBA64) << "logo.png" << true;
        QTest::newRow("unreadable: the built-in logo") << QSize(1, 1) << rgb << "kaputt.png" << false;
    }
    // Writes the row's file, names it in the configuration, and tells from the middle pixel which
    // logo was loaded. A missing and an unreadable file must both end with the built-in logo.
    void logoFromTheCustomPathOrTheBuiltIn() {
        QFETCH(QSize, size);
        QFETCH(int, format);
        QFETCH(QString, file);
        QFETCH(bool, customShown);
        AppFixture fixture;
        const QString custom = fixture.home.filePath(file);
        if (file == QLatin1String("kaputt.png")) {
            QFile broken(custom);
            QVERIFY(broken.open(QIODevice::WriteOnly));
            // write() returns the number of bytes written; "kein Bild" has 9.
            QCOMPARE(broken.write("kein Bild"), 9);
        } else if (size.isValid()) {
            QImage image(size, QImage::Format(format));
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(custom));
        }
        fixture.writeConfig(QStringLiteral(R"({"settings": {"logo_path": "%1"}})").arg(custom).toUtf8());
        DashboardApp& app = fixture.start();
        // The logo arrives only after start() has returned, and decoding the largest pictures
        // takes time, hence the longer limit of 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!app.header().logo_image().isNull(), 15000);
        // The pixmap is expected to be 96 x 96 whatever the shape of the source, be it 300 x 100
        // or 6000 x 4000.
        QCOMPARE(app.header().logo_label()->pixmap().size(), QSize(96, 96));
        // The flag is also set when the configured file does not exist, not only when its content
        // cannot be decoded.
        QCOMPARE(app.header().customLogoUnreadable(), !customShown);
        // The custom picture is a plain green (within what JPEG keeps); the built-in logo is not.
        const QColor centre = app.header().logo_image().pixelColor(48, 48);
        // Qt::darkGreen is 0, 128, 0. The tolerance of 7 is for the JPEG row; the comparison below
        // fails if the built-in logo is taken for the custom one or the other way round.
        const bool green = qAbs(centre.green() - 128) < 8 && centre.red() < 8 && centre.blue() < 8;
        QCOMPARE(green, customShown);
    }

    // The logo comes after the first frame; a logo of the full size finds its place kept, a smaller
    // one settles at its own size as before.
    void headerKeepsTheLogoPlaceFromTheStart_data() {
        // The side is the label's final edge length: large pictures shrink to 96, while 40 x 40 is
        // not enlarged.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side");
        QTest::newRow("6000 x 4000, decoded slowly") << QSize(6000, 4000) << 96;
        QTest::newRow("40 x 40") << QSize(40, 40) << 40;
    }
    // Measures the header before and after the logo arrives. With a logo of full size nothing may
    // move, since the user would see the title jump.
    void headerKeepsTheLogoPlaceFromTheStart() {
        QFETCH(QSize, size);
        QFETCH(int, side);
        AppFixture fixture;
        const QString custom = fixture.home.filePath(QStringLiteral("logo.png"));
        // 16 bits a channel make the large picture 6000 * 4000 * 8 = 192,000,000 bytes, which
        // keeps the decoder busy long enough for the first look to come before the logo.
        QImage image(size, size.width() > 1000 ? QImage::Format_RGBA64 : QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(custom));
        fixture.writeConfig(QStringLiteral(R"({"settings": {"logo_path": "%1"}})").arg(custom).toUtf8());
        DashboardApp& app = fixture.start();
        HeaderBar& header = app.header();
        // This and the two measurements below must directly follow start(): processing events in
        // between could deliver the logo and make them worthless as the state before.
        const bool early = header.logo_image().isNull();
        const int heightBefore = header.frame()->height();
        // The position is taken relative to the window, so a shift of any container around the
        // title shows up too.
        const QPoint titleBefore = header.title_label()->mapTo(app.rootWidget(), QPoint());
        QTRY_VERIFY_WITH_TIMEOUT(!header.logo_image().isNull(), 15000);
        QTRY_COMPARE(header.logo_label()->size(), QSize(side, side));
        // A layout passes its change on to the parent by posting another request, so one pass may
        // not reach the outer rows.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The device-independent size divides out the screen's pixel ratio; on a screen with ratio
        // 2 the pixmap may hold 192 pixels for a side of 96.
        QCOMPARE(header.logo_label()->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
        if (side == HEADER_LOGO_SIZE) {
            // Had the logo already been there, height and title would be compared with themselves
            // and the test would pass without showing anything.
            QVERIFY2(early, "the slow picture arrived before the first look");
            QCOMPARE(header.frame()->height(), heightBefore);
            QCOMPARE(header.title_label()->mapTo(app.rootWidget(), QPoint()), titleBefore);
        }
    }

    // A large picture takes long to decode: chosen before a small one, it must not replace it
    // when it arrives after it.
    void newerLogoIsNotReplacedByAnOlderLoad() {
        AppFixture fixture;
        const QString large = fixture.home.filePath(QStringLiteral("gross.png"));
        const QString small = fixture.home.filePath(QStringLiteral("klein.png"));
        // Large and red against small and green: the size makes the first load finish later, and
        // the colour tells which one won.
        QImage red(6000, 4000, QImage::Format_RGBA64);
        red.fill(Qt::red);
        QVERIFY(red.save(large));
        QImage green(100, 100, QImage::Format_RGB32);
        green.fill(Qt::darkGreen);
        QVERIFY(green.save(small));
        DashboardApp& app = fixture.start();
        // The logo loaded at start has to be in first, so that only the two loads chosen below
        // compete.
        QTRY_VERIFY(!app.header().logo_image().isNull());

        // The header loads each newly set logo by itself.
        app.config().setLogoPath(large);
        // Set directly after the large one, with no events in between, so the second request is
        // made while the first answer is still outstanding.
        app.config().setLogoPath(small);
        QTRY_COMPARE(app.header().logo_image().pixelColor(48, 48), QColor(Qt::darkGreen));
        // Both decodes are over and their answers handed back.
        QThreadPool::globalInstance()->waitForDone();
        // waitForDone() blocks this thread, so answers queued for it are not handled until events
        // are processed here. Without these two calls the late red picture would go unnoticed.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The same check as before the wait, but the one that counts: by now the older load has
        // had its chance to replace the logo.
        QCOMPARE(app.header().logo_image().pixelColor(48, 48), QColor(Qt::darkGreen));
        // The stored image and the label's pixmap are separate, so the label is checked too.
        QCOMPARE(QColor(app.header().logo_label()->pixmap().toImage().pixel(48, 48)), QColor(Qt::darkGreen));
    }

    // Both status pages are redirected to the local machine before the start. The test then covers
    // the waiting texts, the fixed box sizes and the page behind each click.
    void statusBoxesKeepTheirSizeAndOpenTheirPage() {
        AppFixture fixture;
        fixture.addresses.setBase(Service::NfonStatus, QUrl("http://127.0.0.1:9/nfon"));
        fixture.addresses.setBase(Service::ArubaStatus, QUrl("http://127.0.0.1:9/aruba"));
        DashboardApp& app = fixture.start();
        FooterBar& footer = app.footer();
        // These waiting texts are there only until the first status result is handled, so they are
        // read before any events are processed.
        QCOMPARE(footer.nfon_status_label()->text(), QString::fromUtf8("wird geprüft ..."));
        QCOMPARE(footer.aruba_status_label()->text(), QString::fromUtf8("EU2 wird geprüft ..."));
        QCOMPARE(footer.nfon_logo_label()->text(), QStringLiteral("N"));
        // This logo label carries no text, in contrast to the other box with its letter.
        QCOMPARE(footer.aruba_logo_label()->text(), QString());
        QCOMPARE(footer.vpn_footer_label()->text(), QStringLiteral("VPN: getrennt"));

        // Both texts are much too long for their boxes. A box that followed its content would grow
        // and push the rest of the footer aside.
        app.statusLights().nfon_status_var().set(
            QStringLiteral("Ein sehr langer Statustext, der nicht passt"));
        app.statusLights().aruba_status_var().set(
            QStringLiteral("EU2: ein sehr langer Statustext, der nicht passt"));
        QApplication::processEvents();
        QCOMPARE(footer.nfon_status_frame()->size(), QSize(110, 46));
        QCOMPARE(footer.aruba_status_frame()->size(), QSize(150, 46));

        // Every part of a box opens its page.
        const QString nfon = QStringLiteral("http://127.0.0.1:9/nfon/");
        const QString aruba = QStringLiteral("http://127.0.0.1:9/aruba/");
        // The frame, its text and the logo with its container are separate widgets, and a click
        // lands on the innermost one, so each is clicked by itself. The expected addresses end in
        // a slash although the bases were set without one.
        QList<QPair<QWidget*, QString>> clicks = {
            {footer.nfon_status_frame(), nfon},
            {footer.nfon_status_label(), nfon},
            {footer.nfon_logo_label(), nfon},
            {footer.nfon_logo_label()->parentWidget(), nfon},
            {footer.aruba_status_frame(), aruba},
            {footer.aruba_status_label(), aruba},
            {footer.aruba_logo_label()->parentWidget(), aruba},
        };
        QStringList expected;
        for (const auto& click : clicks) {
            QTest::mouseClick(click.first, Qt::LeftButton, {}, QPoint(2, 2));
            expected << click.second;
        }
        // The whole list is compared, so a click must open its page exactly once. A label that
        // opened the page and also passed the click on to its frame would add a second entry and
        // fail.
        QCOMPARE(fixture.platform.openedUrls, expected);
        // A right click opens nothing.
        QTest::mouseClick(footer.nfon_status_frame(), Qt::RightButton, {}, QPoint(2, 2));
        // The number of opened pages is the same as before the right click.
        QCOMPARE(fixture.platform.openedUrls.size(), expected.size());
    }

    void makersMarkOpensAMail_data() {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("mail program starts") << true;
        QTest::newRow("no mail program") << false;
    }
    // The platform records the mail address whether or not the launch succeeds. Only a failed
    // launch may bring up a message, and then exactly one with this title.
    void makersMarkOpensAMail() {
        QFETCH(bool, succeeds);
        AppFixture fixture;
        // Set before the start; it is the answer the platform gives when asked to open the mail
        // program.
        fixture.platform.launchSucceeds = succeeds;
        DashboardApp& app = fixture.start();
        QTest::mouseClick(app.footer().makerMark(), Qt::LeftButton);
        QCOMPARE(fixture.platform.openedMails.size(), 1);
        QVERIFY(fixture.platform.openedMails.first().startsWith(QStringLiteral("mailto:")));
        // The subject has to be percent-encoded to be valid in the address: "%20" is the space, so
        // the mail program shows "Dashboard 2.1".
        QVERIFY(fixture.platform.openedMails.first().endsWith(QStringLiteral("?subject=Dashboard%202.1")));
        QCOMPARE(fixture.prompts.titles(), succeeds ? QStringList() : QStringList{QStringLiteral("E-Mail")});
    }

    // The steps column counts how often the icon file is handed to the platform in the time the
    // test waits.
    void nativeWindowIconOnlyOnWindows_data() {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<int>("steps");
        QTest::newRow("Windows: three steps") << true << 3;
        QTest::newRow("elsewhere: none") << false << 0;
    }
    // The platform's windows flag decides the case, so both rows run on any system. The toolkit's
    // own window icon must be set in either case.
    void nativeWindowIconOnlyOnWindows() {
        QFETCH(bool, windows);
        QFETCH(int, steps);
        AppFixture fixture;
        fixture.platform.windows = windows;
        DashboardApp& app = fixture.start();
        QTRY_VERIFY(!app.rootWidget()->windowIcon().isNull());
        // A fixed wait and not QTRY_COMPARE: that would stop as soon as the count fits, so a
        // fourth step, or a first one where none is expected, could come later unseen.
        QTest::qWait(1200);
        QCOMPARE(fixture.platform.nativeIconFiles.size(), steps);
        // Only the end of the path is compared, since the folder before it depends on where the
        // program's files lie.
        for (const QString& file : fixture.platform.nativeIconFiles)
            QVERIFY(file.endsWith(QStringLiteral("assets/Dashboard_V2.1.ico")));
    }
};

QTEST_MAIN(HeaderFooterTest)
#include "test_header_footer.moc"

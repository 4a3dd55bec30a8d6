// SPDX-License-Identifier: MIT
// Emoji in colour: which characters count as emoji, and that names on tabs and entries show them in
// the colour emoji font rather than as the text font's black outlines.
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "app/link_pages.h"
#include "app/tab_strip.h"
#include "support/app_fixture.h"
#include "ui/clickable_label.h"
#include "ui/emoji_text.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace {

// Spans count in UTF-16 units, as QString::mid does, so a character outside the basic plane such
// as 📷 takes two of them.
QStringList spanTexts(const QString& text) {
    QStringList found;
    for (const EmojiSpan& span : emojiSpans(text))
        found << text.mid(span.start, span.length);
    return found;
}

// Pixels of the warm yellow of a drawn sun; neither the white text nor the slate tab colour has it.
int yellowPixels(QWidget* widget) {
    // The loops run over the grabbed image's own size, because on a scaled display it can have
    // more pixels than the widget's width and height say.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Each comparison adds 0 or 1. White (255, 255, 255) fails on blue, and the slate
            // #334155, which is (51, 65, 85), already fails on red.
            count += colour.red() > 200 && colour.green() > 120 && colour.blue() < 100;
        }
    }
    return count;
}

} // namespace

class EmojiTextTest : public QObject {
    Q_OBJECT
private slots:
    void spans_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Digits, # and * can start a keycap sequence, but on their own they have to stay text;
        // the keycap row below is the counterpart.
        QTest::newRow("plain text") << "Bank 24 #1 * (c)" << QStringList();
        QTest::newRow("umlauts and arrows") << QString::fromUtf8("Größe ↑ ↓ ＋ © ™") << QStringList();
        QTest::newRow("sun and camera") << QString::fromUtf8("☀ Wetter 📷 Kamera")
                                        << QStringList({QString::fromUtf8("☀"), QString::fromUtf8("📷")});
        // Adjacent emoji are expected as a single string, not as two list items.
        QTest::newRow("neighbours make one span")
            << QString::fromUtf8("A🌡💧B") << QStringList({QString::fromUtf8("🌡💧")});
        // U+FE0F asks for the emoji form and belongs to the span, while the exclamation mark after
        // it does not.
        QTest::newRow("emoji selector")
            << QString::fromUtf8("❤\uFE0F!") << QStringList({QString::fromUtf8("❤\uFE0F")});
        // U+FE0E asks for the text form, so the same sun that counts as emoji two rows up must
        // yield nothing here.
        QTest::newRow("text selector keeps text") << QString::fromUtf8("☀\uFE0E Sonne") << QStringList();
        QTest::newRow("keycap") << QString::fromUtf8("Nr 1\uFE0F\u20E3")
                                << QStringList({QString::fromUtf8("1\uFE0F\u20E3")});
        QTest::newRow("skin tone") << QString::fromUtf8("👍🏽 ok")
                                   << QStringList({QString::fromUtf8("👍🏽")});
        // U+200D joins the three people into one picture; the x and y around it show that the span
        // stops exactly at its ends.
        QTest::newRow("joined family")
            << QString::fromUtf8("x👨\u200D👩\u200D👧y") << QStringList({QString::fromUtf8("👨\u200D👩\u200D👧")});
        QTest::newRow("flag") << QString::fromUtf8("🇩🇪 Team") << QStringList({QString::fromUtf8("🇩🇪")});
        // 0xD83D is only the first half of a pair (📷 is D83D DCF7). Followed by a plain letter it
        // forms no character, and must give no span.
        QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + QStringLiteral("a") << QStringList();
    }
    void spans() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(spanTexts(text), expected);
    }

    void namesShowEmojiInColour_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("tab button") << "tab";
        QTest::newRow("list row") << "Liste";
        QTest::newRow("small tile") << "Kleine Symbole";
        QTest::newRow("large tile") << QString::fromUtf8("Große Symbole");
    }
    void namesShowEmojiInColour() {
        QFETCH(QString, where);
        QVERIFY2(!emojiFontFamily().isEmpty(), "no colour emoji font installed");
        // "tab" is no view mode, so that row uses the list mode and looks at the tab button
        // instead.
        const QString mode = where == "tab" ? QStringLiteral("Liste") : where;
        AppFixture fixture;
        fixture.writeConfig(QStringLiteral(R"({"tabs": {"☀ Sonne": [{"type": "website", "name": "☀ Wetter",
            "path": "wetter.de"}], "Zweit": []}, "settings": {"dashboard_name_v21_migrated": true,
            "tab_colors": {"☀ Sonne": "#334155"}, "tab_view_modes": {"☀ Sonne": "%1"}}})")
                                .arg(mode)
                                .toUtf8());
        DashboardApp& app = fixture.start();
        // The layout has to be applied and pending events handled first, since the sizes and
        // pixels below are read straight from the widgets.
        app.rootWidget()->layout()->activate();
        QApplication::processEvents();
        const QString tab = QString::fromUtf8("☀ Sonne");
        QWidget* shown = nullptr;
        if (where == "tab") {
            shown = app.tabs().tabButtons().value(tab);
            // The wider emoji fits the button.
            QVERIFY(shown->width() >= shown->sizeHint().width());
        } else {
            shown = app.linkPages().linkPage(tab)->canvas->viewport();
        }
        QVERIFY(shown);
        QVERIFY2(yellowPixels(shown) > 10, qPrintable(where));
    }

    void buttonsShowEmojiInColour() {
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        // Declared after the fixture, the button is destroyed first and leaves its parent, so the
        // root widget never deletes this stack object.
        QPushButton button(QString::fromUtf8("☀ Wetter"), app.rootWidget());
        button.resize(button.sizeHint());
        QVERIFY(yellowPixels(&button) > 10);
    }
};

QTEST_MAIN(EmojiTextTest)
#include "test_emoji_text.moc"

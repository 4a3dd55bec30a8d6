// SPDX-License-Identifier: MIT
// The real message boxes behind the Prompts seam: what they show and what their buttons answer.
#include "support/dialog_driver.h"
#include "ui/prompts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QtTest>
#include <functional>

namespace {

// A name that looks like markup, in a text with line breaks.
const QString MarkupText =
    QStringLiteral("„<b>Büro</b><font color=red size=6>“ ist aktuell aktiv.\n\nVerbindung trennen?");

using Ask = std::function<QString(Prompts&, QWidget*)>;

} // namespace

// The test table keeps its cells in Qt's meta-type system, which has to know both types before
// addColumn and QFETCH can use them. The macro must stand at global scope, so it comes after the
// namespace closes.
Q_DECLARE_METATYPE(Ask)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

class TestPrompts : public QObject {
    Q_OBJECT
private slots:
    // Each row holds a call, the button to press and the answer expected as text. Turning every
    // result into a string lets calls that return nothing, a bool or a three-way answer share one
    // test body.
    void boxesShowTheirTextAsPlainText_data() {
        QTest::addColumn<Ask>("ask");
        QTest::addColumn<QMessageBox::StandardButton>("press");
        QTest::addColumn<QString>("answer");
        // Wraps a box that returns no answer: "-" comes back once the call itself has returned, so
        // such a row shows that the click ended the box.
        const auto done = [](auto show) {
            return Ask([show](Prompts& prompts, QWidget* parent) {
                show(prompts, parent);
                return QStringLiteral("-");
            });
        };
        QTest::newRow("information") << done([](Prompts& p, QWidget* w) {
            p.information(w, "VPN", MarkupText);
        }) << QMessageBox::Ok << "-";
        QTest::newRow("warning") << done([](Prompts& p, QWidget* w) { p.warning(w, "VPN", MarkupText); })
                                 << QMessageBox::Ok << "-";
        QTest::newRow("error") << done([](Prompts& p, QWidget* w) { p.error(w, "VPN", MarkupText); })
                               << QMessageBox::Ok << "-";
        const Ask yesNo = [](Prompts& p, QWidget* w) {
            return p.askYesNo(w, "VPN", MarkupText) ? QStringLiteral("ja") : QStringLiteral("nein");
        };
        QTest::newRow("yes/no, yes") << yesNo << QMessageBox::Yes << "ja";
        QTest::newRow("yes/no, no") << yesNo << QMessageBox::No << "nein";
        // Cancel leaves the switch and reaches the return below it, so pressing Cancel gives
        // "abbrechen".
        const Ask yesNoCancel = [](Prompts& p, QWidget* w) {
            switch (p.askYesNoCancel(w, "VPN", MarkupText)) {
            case Prompts::Answer::Yes:
                return QStringLiteral("ja");
            case Prompts::Answer::No:
                return QStringLiteral("nein");
            case Prompts::Answer::Cancel:
                break;
            }
            return QStringLiteral("abbrechen");
        };
        QTest::newRow("yes/no/cancel, no") << yesNoCancel << QMessageBox::No << "nein";
        QTest::newRow("yes/no/cancel, cancel") << yesNoCancel << QMessageBox::Cancel << "abbrechen";
    }

    void boxesShowTheirTextAsPlainText() {
        QFETCH(Ask, ask);
        QFETCH(QMessageBox::StandardButton, press);
        QFETCH(QString, answer);
        QWidget parent;
        parent.show();
        QtPrompts prompts;
        bool seen = false;
        // Registered before ask() runs, because ask() waits for the box: the checks and the click
        // have to happen while it is still open.
        whenShown<QMessageBox>([&](QMessageBox* box) {
            seen = true;
            QCOMPARE(box->parentWidget(), &parent);
            QCOMPARE(box->windowTitle(), QStringLiteral("VPN"));
            QCOMPARE(box->text(), MarkupText);
            QCOMPARE(box->textFormat(), Qt::PlainText);
            // Looks up the label that paints the text by Qt's own object name, so the check covers
            // what is displayed and not only the box's properties.
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), MarkupText);
            QVERIFY(box->button(press));
            box->button(press)->click();
        });
        QCOMPARE(ask(prompts, &parent), answer);
        // Without this, a call that answered without showing a box could pass, as the checks above
        // would never have run.
        QVERIFY(seen);
    }
};

// Creates the QApplication that widgets need and runs the private slots. The moc include follows
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestPrompts)
#include "test_prompts.moc"

// SPDX-License-Identifier: MIT
// One language: the toolkit's own file dialog writes dates, numbers and sizes in German, whatever
// the system's locale, while numbers are still read with their '.'.
#include "core/json.h"
#include "support/app_fixture.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <cstdlib>

class GermanLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void fileDialogWritesGerman() {
        const std::string numericBefore = std::setlocale(LC_NUMERIC, nullptr);
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        QCOMPARE(QLocale().language(), QLocale::German);
        QCOMPARE(QLocale::system().language(), QLocale::German);

        // 1500 bytes and 700 bytes, last changed on 3 December 2024 at 14:05.
        const QString folder = fixture.home.filePath(QStringLiteral("Ablage"));
        QVERIFY(QDir().mkpath(folder));
        const QDateTime changed(QDate(2024, 12, 3), QTime(14, 5));
        for (const auto& [name, size] : {std::pair{"gross.txt", 1500}, std::pair{"klein.txt", 700}}) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(size, 'x')), qint64(size));
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(changed, QFileDevice::FileModificationTime));
        }

        QStringList cells; // size and date of both files, as the dialog's list shows them
        bool nonNative = false;
        QTimer::singleShot(0, &app, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Only the toolkit's own dialog has a file model.
            auto* model = dialog->findChild<QFileSystemModel*>();
            nonNative = model != nullptr;
            for (int wait = 0; model && wait < 100 && cells.size() < 4; wait += 1) {
                cells.clear();
                for (const char* name : {"gross.txt", "klein.txt"}) {
                    const QModelIndex index = model->index(folder + QLatin1Char('/') + QLatin1String(name));
                    const QString size = index.sibling(index.row(), 1).data().toString();
                    const QString date = index.sibling(index.row(), 3).data().toString();
                    if (!size.isEmpty() && !date.isEmpty())
                        cells << size << date;
                }
                if (cells.size() < 4)
                    QTest::qWait(50);
            }
            dialog->reject();
        });
        QtPrompts prompts;
        QCOMPARE(prompts.openFileName(app.rootWidget(), QStringLiteral("Datei"), folder, QStringLiteral("*")),
                 QString());
        QVERIFY(nonNative);
        QCOMPARE(cells, (QStringList{QStringLiteral("1,46 KiB"), QStringLiteral("03.12.24 14:05"),
                                     QStringLiteral("700 Bytes"), QStringLiteral("03.12.24 14:05")}));

        // Reading numbers is left alone: the C library's locale, Qt's own parsing and JSON.
        QCOMPARE(std::string(std::setlocale(LC_NUMERIC, nullptr)), numericBefore);
        QCOMPARE(std::strtod("2.5", nullptr), 2.5);
        QCOMPARE(QStringLiteral("1.5").toDouble(), 1.5);
        QCOMPARE(QString::number(0.25), QStringLiteral("0.25"));
        const Json parsed = Json::parse(R"({"lat": 48.1374, "lon": 11.5755})");
        QCOMPARE(parsed.at("lat").get<double>(), 48.1374);
        QCOMPARE(QString::fromStdString(parsed.dump()), QStringLiteral(R"({"lat":48.1374,"lon":11.5755})"));
        // What is shown in German says so.
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1,5"));
    }
};

QTEST_MAIN(GermanLocaleTest)
#include "test_german_locale.moc"

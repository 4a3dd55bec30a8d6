// SPDX-License-Identifier: MIT
// Pictures on a screen scaled to 200 %: drawn in the screen's own pixels, not doubled from 100 %.
#include "app/header_bar.h"
#include "app/link_entry_model.h"
#include "app/link_page.h"
#include "app/status_lights.h"
#include "core/constants.h"
#include "core/entry_icons.h"
#include "core/header_logo.h"
#include "core/helpers.h"
#include "support/app_fixture.h"
#include "ui/device_pixels.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QImage comparable(const QImage& image) {
    QImage plain = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    plain.setDevicePixelRatio(1.0);
    return plain;
}

QRect opaqueBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The built-in logo at its full 256 px, shrunk the way the header shrinks it.
QImage builtInLogoAt(int side) {
    const QImage full(get_bundled_asset_path(DEFAULT_APP_LOGO_FILE));
    return comparable(full.convertToFormat(QImage::Format_RGBA8888)
                          .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace

class SharpIconsTest : public QObject {
    Q_OBJECT
private slots:
    void drawnIconHasTheScreensPixels_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("size");
        QTest::newRow("Liste") << QStringLiteral("Liste") << 24;
        QTest::newRow("Kleine Symbole") << QStringLiteral("Kleine Symbole") << 32;
        QTest::newRow("Große Symbole") << QString::fromUtf8("Große Symbole") << 52;
    }
    void drawnIconHasTheScreensPixels() {
        QFETCH(QString, mode);
        QFETCH(int, size);
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        AppFixture fixture;
        fixture.writeConfig(QStringLiteral(R"({"tabs": {"Start": [{"name": "Plan", "path": "/srv/plan.pdf",
            "type": "file"}]}, "settings": {"tab_view_modes": {"Start": "%1"}}})")
                                .arg(mode)
                                .toUtf8());
        DashboardApp& app = fixture.start();
        LinkEntryModel* model = app.linkPage(QStringLiteral("Start"))->entries_model;
        QPixmap icon;
        for (int row = 0; row < model->count(); ++row)
            if (model->row(row).path == QLatin1String("/srv/plan.pdf"))
                icon = model->row(row).icon;
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.devicePixelRatio(), 2.0);
        QCOMPARE(icon.size(), QSize(2 * size, 2 * size));
        QCOMPARE(icon.deviceIndependentSize(), QSizeF(size, size));
        // The same shapes in the screen's pixels: the page covers twice what it covers at 100 %
        // (its 1 px outline centred on its edge, one screen pixel up and left of a doubled one),
        // while the "PDF" label has pixels of its own, unlike a doubled icon.
        const QImage small = create_file_icon_image(QStringLiteral("pdf"), size);
        const QImage drawn = comparable(create_file_icon_image(QStringLiteral("pdf"), size, 2.0));
        const QImage doubled = comparable(small.scaled(2 * size, 2 * size));
        QCOMPARE(opaqueBox(drawn), opaqueBox(doubled).translated(-1, -1));
        QVERIFY(drawn != doubled);
        QCOMPARE(comparable(icon.toImage()), drawn);
    }

    // A favicon decoded for 24 px at 200 % (at most 48 px): shown at 24 px where it has the pixels,
    // a smaller one at the size it has at 100 %.
    void faviconKeepsItsShownSize_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("shownRatio");
        QTest::addColumn<QSizeF>("shown");
        QTest::newRow("48 px at 200 %") << 48 << 2.0 << 2.0 << QSizeF(24, 24);
        QTest::newRow("32 px at 200 %") << 32 << 2.0 << 32.0 / 24 << QSizeF(24, 24);
        QTest::newRow("16 px at 200 %") << 16 << 2.0 << 1.0 << QSizeF(16, 16);
        QTest::newRow("36 px at 150 %") << 36 << 1.5 << 1.5 << QSizeF(24, 24);
        QTest::newRow("24 px at 100 %") << 24 << 1.0 << 1.0 << QSizeF(24, 24);
    }
    void faviconKeepsItsShownSize() {
        QFETCH(int, side);
        QFETCH(qreal, ratio);
        QFETCH(qreal, shownRatio);
        QFETCH(QSizeF, shown);
        QImage favicon(side, side, QImage::Format_ARGB32);
        favicon.fill(Qt::blue);
        const QPixmap pixmap = pixmapWithin(favicon, 24, ratio);
        QCOMPARE(pixmap.size(), QSize(side, side));
        QCOMPARE(pixmap.devicePixelRatio(), shownRatio);
        QCOMPARE(pixmap.deviceIndependentSize(), shown);
    }

    void logoIsShrunkFromTheFullPicture_data() {
        QTest::addColumn<int>("customSide"); // 0: the built-in logo
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<qreal>("shownRatio");
        QTest::newRow("100 %") << 0 << 1.0 << 96 << 1.0;
        QTest::newRow("150 %") << 0 << 1.5 << 144 << 1.5;
        QTest::newRow("200 %") << 0 << 2.0 << 192 << 2.0;
        // A custom logo smaller than the header's 96 px keeps its size on the screen.
        QTest::newRow("64 px custom logo at 200 %") << 64 << 2.0 << 64 << 1.0;
        QTest::newRow("150 px custom logo at 200 %") << 150 << 2.0 << 150 << 150.0 / 96;
    }
    void logoIsShrunkFromTheFullPicture() {
        QFETCH(int, customSide);
        QFETCH(qreal, ratio);
        QFETCH(int, pixels);
        QFETCH(qreal, shownRatio);
        QTemporaryDir dir;
        QString custom;
        if (customSide > 0) {
            custom = dir.filePath(QStringLiteral("logo.png"));
            QImage picture(customSide, customSide, QImage::Format_RGBA8888);
            picture.fill(Qt::darkGreen);
            QVERIFY(picture.save(custom));
        }
        const HeaderLogo logo = loadHeaderLogo(custom, get_bundled_asset_path(DEFAULT_APP_LOGO_FILE), ratio);
        QVERIFY(logo.consoleLines.isEmpty());
        QCOMPARE(logo.image.size(), QSize(pixels, pixels));
        QCOMPARE(logo.image.devicePixelRatio(), shownRatio);
        if (customSide == 0)
            QCOMPARE(comparable(logo.image), builtInLogoAt(pixels));
    }

    void headerAndFooterShowSharpPictures() {
        AppFixture fixture;
        DashboardApp& app = fixture.start();
        QTRY_VERIFY_WITH_TIMEOUT(!app.header().logo_image().isNull(), 15000);
        const QPixmap logo = app.header().logo_label()->pixmap();
        QCOMPARE(logo.devicePixelRatio(), 2.0);
        QCOMPARE(logo.deviceIndependentSize(), QSizeF(96, 96));
        const QImage fromFull = builtInLogoAt(192);
        QVERIFY(fromFull != comparable(builtInLogoAt(96).scaled(192, 192)));
        QCOMPARE(comparable(logo.toImage()), fromFull);

        // The Aruba mark (225 x 139 px inside the program) in its 62 x 24 box.
        QSignalSpy logos(&app.statusLights(), &StatusLights::logoChanged);
        app.statusLights().load_service_status_logos();
        QTRY_VERIFY(!app.statusLights().aruba_logo_image().isNull());
        const QImage aruba = app.statusLights().aruba_logo_image();
        QCOMPARE(aruba.size(), QSize(77, 48));
        QCOMPARE(aruba.devicePixelRatio(), 2.0);
        QCOMPARE(aruba.deviceIndependentSize(), QSizeF(38.5, 24));
    }
};

int main(int argc, char** argv) {
    // A 3840 x 2160 screen at 200 %: 1920 x 1080 for the window, as on a large screen.
    QTemporaryDir dir;
    QFile screens(dir.filePath(QStringLiteral("screens.json")));
    const QByteArray layout = R"({"screens": [{"name": "hoch", "width": 3840, "height": 2160}]})";
    if (!dir.isValid() || !screens.open(QIODevice::WriteOnly) || screens.write(layout) != layout.size())
        return 1;
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    SharpIconsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_sharp_icons.moc"

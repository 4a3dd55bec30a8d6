// SPDX-License-Identifier: MIT
#include "app/window_icon.h"

#include "core/console_log.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/platform/platform.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Collects the images of the bundled icon file and the logo in one QIcon and sets it on the
// application and the window. On Windows, timers then call applyNativeIcon, which hands the window
// handle and the path of the icon file to the platform. A picture that cannot be read or a native
// call that fails is only logged, and the window opens all the same.
void applyNativeIcon(QWidget* root, Platform& platform, const QString& iconPath) {
    if (root->layout())
        root->layout()->activate();
    QString error;
    if (!platform.setNativeWindowIcon(static_cast<quintptr>(root->winId()), iconPath, &error))
        consoleLine(QStringLiteral("Dashboard Windows-Icon"), error);
}

} // namespace

void apply_window_icon(QWidget* root, Platform& platform) {
    const QString iconPath = get_bundled_asset_path(DEFAULT_APP_ICON_FILE);
    const QString logoPath = get_bundled_asset_path(DEFAULT_APP_LOGO_FILE);
    QIcon icon;
    if (QFile::exists(iconPath)) {
        // Every image of the icon file, read with the one image plugin it needs: leaving the format
        // open would load and ask every installed image plugin before the first frame.
        QImageReader reader(iconPath, "ico");
        QImage image;
        // For a file with three images this reads the first, then jumps and reads twice more until
        // the jump fails. An unreadable image also ends the loop; those before it stay in the
        // icon.
        for (bool read = reader.read(&image); read; read = reader.jumpToNextImage() && reader.read(&image))
            icon.addPixmap(QPixmap::fromImage(image));
        if (icon.isNull() || icon.availableSizes().isEmpty())
            consoleLine(QStringLiteral("Dashboard iconbitmap"), QStringLiteral("Symbol nicht lesbar"));
    }
    if (QFile::exists(logoPath)) {
        QImageReader reader(logoPath, "png");
        const QImage logo = reader.read();
        if (logo.isNull())
            consoleLine(QStringLiteral("Dashboard iconphoto"), reader.errorString());
        else
            icon.addPixmap(QPixmap::fromImage(logo));
    }
    // With neither picture usable, the icon set before is left alone.
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
        root->setWindowIcon(icon);
    }

    if (!platform.isWindows() || !QFile::exists(iconPath))
        return;
    const QPointer<QWidget> window(root);
    // The delays all count from this call, so the tries come after 50, 300 and 1000 ms. The
    // platform is captured by reference and must outlive the last of them, unless root is
    // destroyed first, which cancels them.
    for (int delay : {50, 300, 1000})
        QTimer::singleShot(delay, root, [window, &platform, iconPath] {
            if (window)
                applyNativeIcon(window, platform, iconPath);
        });
}

// SPDX-License-Identifier: MIT
#include "ui/qt_translations.h"

#include "core/console_log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

// Loads Qt's German catalogue from the library's own translation folder and registers it with the
// application object, which has to exist first.
bool install_qt_german_translations() {
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_de"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        consoleLine(QStringLiteral("Qt-Übersetzung"), folder + QStringLiteral("/qtbase_de.qm nicht geladen"));
        return false;
    }
    // Remembered only after success, so a call that failed is tried again the next time.
    installed = translator;
    return true;
}

// SPDX-License-Identifier: MIT
#include "ui/german_locale.h"

#include <QLocale>
#include <QVariant>
#include <QtCore/private/qlocale_p.h>

namespace {

// Qt's own dialogs ask QLocale::system(), which follows the environment; this answers for it with
// German. Every format it leaves open comes from the German data of the fallback locale.
class GermanSystemLocale final : public QSystemLocale {
public:
    QVariant query(QueryType type, QVariant in) const override {
        switch (type) {
        case LanguageId:
            return QVariant::fromValue(uint(QLocale::German));
        case TerritoryId:
            return QVariant::fromValue(uint(QLocale::Germany));
        case ScriptId:
            return QVariant::fromValue(uint(QLocale::LatinScript));
        case UILanguages:
            return QStringList{QStringLiteral("de-DE")};
        default:
            Q_UNUSED(in);
            return {};
        }
    }
    QLocale fallbackLocale() const override { return QLocale(QLocale::German, QLocale::Germany); }
};

} // namespace

void use_german_locale() {
    // Registers itself as the system locale for the rest of the run.
    static const GermanSystemLocale systemLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

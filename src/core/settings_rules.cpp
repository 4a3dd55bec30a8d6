// SPDX-License-Identifier: MIT
#include "core/settings_rules.h"

#include "core/constants.h"
#include "core/helpers.h"
#include "core/json_values.h"
#include "core/tab_rules.h"

namespace {

// A missing key yields one shared static null instead of a dangling reference, so lookups can be
// passed straight on without a pointer check. A found value is a reference into object and stays
// valid only as long as object does.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    const Json* found = jsonMember(object, key);
    return found ? *found : none;
}

} // namespace

const Json& settingsSection(const Json& config) {
    return member(config, "settings");
}

QString locationSettingsText(const Json& settings, const QString& currentCity) {
    const Json& manual = member(settings, "manual_location");
    if (manual.is_object()) {
        QStringList parts;
        for (const char* key : {"city", "region", "country"}) {
            // Only texts and numbers name a place; a nested value is no name.
            const QString part = jsonScalarText(member(manual, key));
            if (!part.isEmpty())
                parts << part;
        }
        // Empty parts leave no stray comma: city "Bern" without a region and country "CH" gives
        // "Manuell: Bern, CH". When all three are empty, the manual place counts as unset and the
        // current city is tried next.
        if (!parts.isEmpty())
            return QStringLiteral("Manuell: ") + parts.join(QStringLiteral(", "));
    }
    const QString city = safe_string(currentCity);
    if (!city.isEmpty())
        return QStringLiteral("Aktuell: ") + city;
    return QStringLiteral("Automatische Standortermittlung");
}

QString dashboardNameShown(const Json& settings) {
    // Tests whether the key exists, not whether its text is empty, so MAKER_NAME stands in only
    // for a name that was never stored.
    if (!settings.is_object() || !settings.contains("dashboard_name"))
        return MAKER_NAME;
    return safe_string(settings["dashboard_name"]);
}

QString dashboardNameToStore(const QString& typed) {
    const QString name = safe_string(typed);
    return name.isEmpty() ? MAKER_NAME : name;
}

QString startModeShown(const Json& settings) {
    return safe_string(member(settings, "startup_tab_mode")).toLower() == QLatin1String("fixed")
               ? QStringLiteral("fixed")
               : QStringLiteral("last");
}

QString startModeToStore(const QString& mode) {
    const QString trimmed = safe_string(mode);
    // The comparison is case-sensitive, unlike the one in startModeShown: "FIXED" is stored as
    // "last".
    return trimmed == QLatin1String("fixed") ? trimmed : QStringLiteral("last");
}

QStringList availableStartTabs(const Json& config, bool hasWebcamTab) {
    QStringList tabs = linkTabNames(config);
    if (hasWebcamTab)
        tabs << WEBCAM_TAB_KEY;
    return tabs;
}

QString startTabShown(const Json& settings, const QStringList& available) {
    const Json& stored = member(settings, "startup_tab");
    // Null covers both a missing key and a stored null. A stored name that is no longer available
    // falls through to the first tab: "Alt" with the tabs "Privat" and "Arbeit" shows "Privat".
    const QString wanted = stored.is_null() ? QStringLiteral("Start") : safe_string(stored);
    if (available.contains(wanted))
        return wanted;
    return available.isEmpty() ? QString() : available.first();
}

QString notamHeaderToStore(const QString& typed) {
    const QString name = safe_string(typed);
    return name.isEmpty() ? QStringLiteral("Authorization") : name;
}

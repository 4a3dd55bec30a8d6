// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

// What the settings dialog shows of the configuration and how it turns its fields into settings.
// No widgets.

// The settings object of a configuration document; a null value when there is none.
const Json& settingsSection(const Json& config);

// "Manuell: <city, region, country>" for a manual place with at least one of the three set,
// else "Aktuell: <city>" while a current city is known, else "Automatische Standortermittlung".
QString locationSettingsText(const Json& settings, const QString& currentCity);

// The dashboard name field's first text: the stored name, or the maker's name when none is stored.
QString dashboardNameShown(const Json& settings);
// The name to store for the typed text: trimmed, the maker's name when nothing is left.
QString dashboardNameToStore(const QString& typed);

// The start mode the radio buttons show: the mode as start-up reads it ("fixed" in any letter
// case is "fixed", anything else "last").
QString startModeShown(const Json& settings);
// The start mode to store: "last" or "fixed" as given (trimmed), "last" for anything else.
QString startModeToStore(const QString& mode);

// The tabs that can open at start: the link tabs in tab order, then the webcam tab if there is one.
QStringList availableStartTabs(const Json& config, bool hasWebcamTab);
// The start tab the combo box shows: startup_tab ("Start" when missing), or the first available
// tab when it is not available; empty when none is.
QString startTabShown(const Json& settings, const QStringList& available);

// The NOTAM header name to store for the typed text: trimmed, "Authorization" when nothing is left.
QString notamHeaderToStore(const QString& typed);

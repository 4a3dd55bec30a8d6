// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The planetary Kp index of the header, read from the SWPC one-minute product. No network.

inline const QString KP_UNAVAILABLE_TEXT = QString::fromUtf8("☀ KP-Index nicht verfügbar");
inline const QString KP_UNAVAILABLE_COLOR = QStringLiteral("#111827");

// The value as shown: a whole number without decimals ("4" for 4.0), otherwise rounded to two
// decimals with trailing zeros and point removed ("2.67", "2.5", "4" for 3.999); a value that does
// not read as a number is shown as its trimmed text ("3P").
QString formatKpValue(const Json& value);

// Hours and minutes of a time stamp such as "2026-05-10T21:05:00" (characters 12 to 16), the
// whole trimmed tag when it is shorter than 16 characters, empty when missing.
QString kpTimeText(const Json& timeTag);

// "☀ KP-Index: " + value, and " (" + time + " UTC)" when there is a time.
QString kpDisplayText(const QString& value, const QString& time);

// The text colour for a raw Kp value, tested from the top: 7 or more "#DC2626", 5 or more
// "#F97316", 4 or more "#EAB308", below "#16A34A"; "#111827" when it does not read as a number.
QString kpColor(const Json& rawValue);

struct KpReading {
    Json raw_value; // as the source sent it: a number or a text
    QString display_text;
};
// A reading, or the description of why there is none (for the console line).
struct KpOutcome {
    std::optional<KpReading> reading;
    QString failure;
};

// Reads the answer body: walks the records from the last one back, skipping what is not an
// object, takes `kp_index` or, when that is missing or null, `estimated_kp`; the first record with
// a value is the reading. Failures: not JSON, not a non-empty array ("NOAA liefert keine
// KP-Datensätze."), no record with a value, or a reading that is no number or text (a boolean,
// an object, a list: "Kein gültiger KP-Wert in der NOAA-Antwort.").
KpOutcome readKpAnswer(const QByteArray& body);

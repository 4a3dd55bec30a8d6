// SPDX-License-Identifier: MIT
#include "core/kp_rules.h"

#include "core/json_values.h"

#include <QList>

#include <cmath>
#include <cstdio>

namespace {

// The record's value: kp_index, or estimated_kp when that is missing or null; nullptr when both
// are. Containers are never copied: an answer may nest them deeply.
const Json* kpValueOf(const Json& record) {
    for (const char* key : {"kp_index", "estimated_kp"}) {
        const Json* value = jsonMember(record, key);
        if (value && !value->is_null())
            return value;
    }
    return nullptr;
}

} // namespace

QString formatKpValue(const Json& value) {
    const std::optional<double> number = readJsonNumber(value);
    if (!number)
        return jsonScalarText(value);
    if (*number == std::trunc(*number))
        return QString::number(*number, 'f', 0);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", *number);
    QString text = QString::fromLatin1(buffer);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString kpTimeText(const Json& timeTag) {
    const QString tag = jsonScalarText(timeTag);
    // Characters, not UTF-16 units.
    const QList<uint> chars = tag.toUcs4();
    if (chars.size() < 16)
        return tag;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()) + 11, 5);
}

QString kpDisplayText(const QString& value, const QString& time) {
    QString text = QString::fromUtf8("☀ KP-Index: ") + value;
    if (!time.isEmpty())
        text += QStringLiteral(" (") + time + QStringLiteral(" UTC)");
    return text;
}

QString kpColor(const Json& rawValue) {
    const std::optional<double> kp = readJsonNumber(rawValue);
    if (!kp)
        return QStringLiteral("#111827");
    if (*kp >= 7)
        return QStringLiteral("#DC2626");
    if (*kp >= 5)
        return QStringLiteral("#F97316");
    if (*kp >= 4)
        return QStringLiteral("#EAB308");
    return QStringLiteral("#16A34A");
}

KpOutcome readKpAnswer(const QByteArray& body) {
    const std::optional<Json> answer = parseJsonAnswer(body);
    if (!answer)
        return {std::nullopt, QString::fromUtf8("Antwort ist kein gültiges JSON.")};
    if (!answer->is_array() || answer->empty())
        return {std::nullopt, QString::fromUtf8("NOAA liefert keine KP-Datensätze.")};
    for (auto record = answer->rbegin(); record != answer->rend(); ++record) {
        if (!record->is_object())
            continue;
        const Json* value = kpValueOf(*record);
        if (!value)
            continue;
        // The newest record with a value is the reading; one that is no number or text makes it
        // unreadable rather than letting an older reading pass for the current one.
        if (!value->is_number() && !value->is_string())
            break;
        const Json* timeTag = jsonMember(*record, "time_tag");
        const QString time = timeTag ? kpTimeText(*timeTag) : QString();
        return {KpReading{*value, kpDisplayText(formatKpValue(*value), time)}, {}};
    }
    return {std::nullopt, QString::fromUtf8("Kein gültiger KP-Wert in der NOAA-Antwort.")};
}

// SPDX-License-Identifier: MIT
// The answers of the live services: no body makes a parser crash, and what they give back has the
// shape the header relies on.
#include "core/kp_rules.h"
#include "core/location_rules.h"
#include "core/location_search_rules.h"
#include "core/notam_rules.h"
#include "core/service_status_rules.h"
#include "core/weather_rules.h"
#include "fuzz_check.h"

// Hands the same raw bytes to the parser of each live service in turn, so one input exercises them
// all. An empty optional or an empty list passes; whatever is returned must have the expected
// prefix, fields or state.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = fuzzBytes(data, size);

    for (const std::optional<Json>& record : {locationFromIpapi(body), locationFromIpApi(body)}) {
        if (!record)
            continue;
        // Every record that either location reader produces must also be accepted here, since the
        // place text is built from it.
        const std::optional<Place> place = placeFromLocationRecord(*record);
        FUZZ_CHECK(place.has_value());
        FUZZ_CHECK(
            locationText(place->city, place->region, place->country).startsWith(QString::fromUtf8("📍")));
    }

    if (const std::optional<QString> weather = weatherText(body))
        FUZZ_CHECK_WITH(weather->startsWith(QString::fromUtf8("🌡 ")), *weather);

    const KpOutcome kp = readKpAnswer(body);
    // Exactly one of the two holds: a reading with an empty failure, or no reading and a failure
    // text.
    FUZZ_CHECK(kp.reading.has_value() != !kp.failure.isEmpty());
    if (kp.reading)
        FUZZ_CHECK_WITH(kp.reading->display_text.startsWith(QString::fromUtf8("☀ KP-Index: ")),
                        kp.reading->display_text);

    for (const GeocodingPlace& place : geocodingPlaces(body)) {
        FUZZ_CHECK(place.record.is_object());
        // The contains test comes first because at() throws on a missing key, which would end the
        // run without the check's message.
        FUZZ_CHECK(place.record.contains("lat") && place.record.at("lat").is_number());
        FUZZ_CHECK(place.record.contains("lon") && place.record.at("lon").is_number());
    }

    const NotamStatus notam = notamStatusFromAnswer(body, 52.52, 13.405);
    // The prefix is required in all three states, the error state included.
    FUZZ_CHECK_WITH(notam.text.startsWith(QStringLiteral("NOTAM 15 km: ")), notam.text);
    FUZZ_CHECK(notam.state == QLatin1String("active") || notam.state == QLatin1String("clear") ||
               notam.state == QLatin1String("error"));

    const ServiceStatus nfon = nfonStatusFromPage(body);
    FUZZ_CHECK(!nfon.text.isEmpty() && !nfon.state.isEmpty());
    const ServiceStatus aruba = arubaEu2StatusFromPage(body);
    FUZZ_CHECK_WITH(aruba.text.startsWith(QStringLiteral("EU2")), aruba.text);
    return 0;
}

// SPDX-License-Identifier: MIT
// The update listing: any body gives either no package or a version of digits and dots whose
// download address is the endpoint with the package name appended.
#include "core/version_rules.h"
#include "fuzz_check.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString body = fuzzText(data, size);
    const QString endpoint = QStringLiteral("https://updates.example/listing");
    const UpdateListingResult result = latestVersionFromListing(body, endpoint);
    FUZZ_CHECK(result.listing.has_value() != !result.error.isEmpty());
    if (result.listing) {
        static const QRegularExpression version(QStringLiteral("^\\d+\\.\\d+(\\.\\d+)?$"));
        FUZZ_CHECK_WITH(version.match(result.listing->version).hasMatch(), result.listing->version);
        FUZZ_CHECK(result.listing->downloadUrl == endpoint + QStringLiteral("Dashboard-v") +
                                                      result.listing->version + QStringLiteral(".zip"));
        FUZZ_CHECK(!parse_version_tuple(result.listing->version).isEmpty());
    }
    parse_version_tuple(body);
    return 0;
}

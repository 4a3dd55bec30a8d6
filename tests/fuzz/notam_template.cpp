// SPDX-License-Identifier: MIT
// The NOTAM address template and key header: whatever the user typed, the result is either refused
// or an http(s) address with a host, and a header never carries a line break.
#include "core/notam_rules.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    const NotamUrlResult url = fillNotamUrlTemplate(text, 52.52, -13.405);
    if (url.error.isEmpty()) {
        FUZZ_CHECK_WITH(url.url.isValid(), text);
        FUZZ_CHECK_WITH(
            url.url.scheme() == QLatin1String("http") || url.url.scheme() == QLatin1String("https"), text);
        FUZZ_CHECK_WITH(!url.url.host().isEmpty(), text);
    }
    // The first line as the header name, the rest as the key.
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    const QString name = split < 0 ? text : text.left(split);
    const QString key = split < 0 ? QStringLiteral("k") : text.mid(split + 1);
    const NotamKeyHeaderResult header = notamKeyHeader(name, key);
    if (header.header) {
        FUZZ_CHECK(!header.header->name.contains('\n') && !header.header->name.contains('\r'));
        FUZZ_CHECK(!header.header->value.contains('\n') && !header.header->value.contains('\r'));
    }
    // A refusal never quotes the key.
    if (!header.error.isEmpty() && key.size() >= 4)
        FUZZ_CHECK(!header.error.contains(key));
    return 0;
}

// SPDX-License-Identifier: MIT
// Drop data as the toolkit hands it over: split into items, URIs turned into paths, the web
// address picked from browser data and entries built, under both path rules.
#include "core/drop_parsing.h"
#include "core/helpers.h"
#include "fuzz_check.h"
#include "support/fake_platform.h"

namespace {

FakePlatform& platform(bool windows) {
    static FakePlatform posix = [] {
        FakePlatform p;
        p.home = QStringLiteral("/home/fuzz-nobody");
        p.env.insert(QStringLiteral("HOME"), p.home);
        p.env.insert(QStringLiteral("DOCS"), QStringLiteral("/srv/docs"));
        return p;
    }();
    static FakePlatform win = [] {
        FakePlatform p;
        p.windows = true;
        p.home = QStringLiteral("C:\\Users\\fuzz");
        p.env.insert(QStringLiteral("USERPROFILE"), p.home);
        p.env.insert(QStringLiteral("APPDATA"), QStringLiteral("C:\\Users\\fuzz\\AppData\\Roaming"));
        return p;
    }();
    return windows ? win : posix;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    const QStringList items = parse_drop_data(text);
    // Something that is not blank always gives at least one item, and no item is empty.
    FUZZ_CHECK(items.isEmpty() == safe_string(text).isEmpty());
    for (const QString& item : items)
        FUZZ_CHECK(!item.isEmpty());

    for (const bool windows : {false, true}) {
        const Platform& rules = platform(windows);
        if (const std::optional<QString> address = extract_browser_url_from_drop(text, rules)) {
            FUZZ_CHECK_WITH(is_url_text(*address), *address);
            FUZZ_CHECK_WITH(!address->contains(QLatin1Char('\n')) && !address->contains(QLatin1Char('\r')),
                            *address);
        }
        // Enough items to reach every rule; a drop of thousands would only repeat them.
        for (const QString& item : items.mid(0, 16)) {
            const QString path = fileUriToPath(item, windows);
            if (!isFileUri(item))
                FUZZ_CHECK(path == item);
            if (const std::optional<Json> entry = build_entry_from_drop(path, rules)) {
                const QString type = safe_string(entry->value("type", Json()));
                FUZZ_CHECK_WITH(type == QLatin1String("website") || type == QLatin1String("file") ||
                                    type == QLatin1String("program"),
                                type);
                // The base name as it stands (a file " .pdf" is named " "), but never nothing.
                const Json name = entry->value("name", Json());
                FUZZ_CHECK_WITH(name.is_string() && !name.get_ref<const std::string&>().empty(),
                                entryLogText(*entry));
                FUZZ_CHECK_WITH(!safe_string(entry->value("path", Json())).isEmpty(), entryLogText(*entry));
            }
        }
    }
    return 0;
}

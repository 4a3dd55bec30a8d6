// SPDX-License-Identifier: MIT
// The configuration reader: no text makes parsing throw or crash, and a document that parses is
// normalised into the shape the program relies on, which writing and reading again keeps exactly.
#include "core/config_store.h"
#include "fuzz_check.h"

namespace {

bool isNonEmptyText(const Json& value) {
    return value.is_string() && !value.get_ref<const std::string&>().empty();
}

void checkShape(const Json& document) {
    FUZZ_CHECK(document.is_object());
    FUZZ_CHECK(document.contains("tabs") && document.at("tabs").is_object() && !document.at("tabs").empty());
    FUZZ_CHECK(document.contains("webcams") && document.at("webcams").is_array());
    FUZZ_CHECK(document.contains("vpn_profiles") && document.at("vpn_profiles").is_array());
    FUZZ_CHECK(document.contains("settings") && document.at("settings").is_object());
    const Json& settings = document.at("settings");
    FUZZ_CHECK(settings.contains("tab_colors") && settings.at("tab_colors").is_object());
    FUZZ_CHECK(settings.contains("tab_view_modes") && settings.at("tab_view_modes").is_object());
    for (const auto& [name, entries] : document.at("tabs").items()) {
        FUZZ_CHECK(!name.empty());
        FUZZ_CHECK(entries.is_array());
        for (const Json& entry : entries) {
            FUZZ_CHECK_WITH(
                entry.is_object() && entry.size() == 3 && isNonEmptyText(entry.value("type", Json())) &&
                    isNonEmptyText(entry.value("name", Json())) &&
                    isNonEmptyText(entry.value("path", Json())),
                QString::fromStdString(entry.dump(-1, ' ', false, Json::error_handler_t::replace)));
        }
        // Every tab has a colour.
        FUZZ_CHECK(settings.at("tab_colors").contains(name));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<Json> parsed = parseConfigText(fuzzBytes(data, size));
    if (!parsed)
        return 0;
    FUZZ_CHECK(parsed->is_object());
    for (const bool windowsRules : {false, true}) {
        const Json normalized = normalize_config(*parsed, windowsRules);
        checkShape(normalized);
        const QByteArray text = serialize_config(normalized);
        const std::optional<Json> reread = parseConfigText(text);
        FUZZ_CHECK_WITH(reread.has_value(), QString::fromUtf8(text.left(2000)));
        const Json renormalized = normalize_config(*reread, windowsRules);
        const QByteArray again = serialize_config(renormalized);
        // The file never holds the NOTAM key; everything else comes back as it was.
        Json withoutKey = normalized;
        withoutKey["settings"]["notam_api_key"] = "";
        FUZZ_CHECK_WITH(renormalized == withoutKey && again == text,
                        QStringLiteral("written:\n%1\nafter reading it again:\n%2")
                            .arg(QString::fromUtf8(text.left(2000)), QString::fromUtf8(again.left(2000))));
    }
    return 0;
}

// SPDX-License-Identifier: MIT
// The name and address helpers. Input: one text; for the helpers that take two, the text before
// the first line break and the text after it.
#include "core/entry_rules.h"
#include "core/helpers.h"
#include "core/user_folders.h"
#include "fuzz_check.h"

namespace {

const QString FORBIDDEN_IN_NAMES = QStringLiteral("<>:\"/\\|?*");

bool containsAnyOf(const QString& text, const QString& characters) {
    for (const QChar c : characters) {
        if (text.contains(c))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    const QString trimmed = safe_string(text);
    FUZZ_CHECK(safe_string(trimmed) == trimmed);

    const QString folder = sanitize_folder_name(text);
    FUZZ_CHECK(!folder.isEmpty());
    FUZZ_CHECK_WITH(!containsAnyOf(folder, FORBIDDEN_IN_NAMES), folder);
    for (const QChar edge : {QLatin1Char(' '), QLatin1Char('.')})
        FUZZ_CHECK_WITH(!folder.startsWith(edge) && !folder.endsWith(edge), folder);

    const QString address = normalize_url(text);
    FUZZ_CHECK(address.isEmpty() == trimmed.isEmpty());
    if (!address.isEmpty()) {
        FUZZ_CHECK_WITH(is_url_text(address), address);
        FUZZ_CHECK_WITH(normalize_url(address) == address, address);
        FUZZ_CHECK(is_probable_url_text(address));
    }
    if (is_url_text(text))
        FUZZ_CHECK(is_probable_url_text(text));

    const QString domain = clean_domain(text);
    // Unless the address could not be taken apart (then it comes back as it was), the host has
    // lost path, query, fragment and user.
    if (domain != text)
        FUZZ_CHECK_WITH(!containsAnyOf(domain, QStringLiteral("/?#@")), domain);

    for (const bool windowsRules : {false, true}) {
        const QString name = get_file_name(text, windowsRules);
        FUZZ_CHECK_WITH(!name.contains(QLatin1Char('/')), name);
        if (windowsRules)
            FUZZ_CHECK_WITH(!name.contains(QLatin1Char('\\')), name);
        FUZZ_CHECK(text.contains(name));
    }

    const QString extension = fileNameExtension(text);
    if (!extension.isEmpty())
        FUZZ_CHECK_WITH(extension.startsWith(QLatin1Char('.')) && text.endsWith(extension), extension);

    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString current = lineEnd < 0 ? text : text.left(lineEnd);
    const QString wanted = lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
    const QString fileName = managedFileName(current, wanted);
    FUZZ_CHECK(fileName.startsWith(wanted));
    if (fileNameExtension(wanted).isEmpty())
        FUZZ_CHECK(fileName == wanted + fileNameExtension(current));
    else
        FUZZ_CHECK(fileName == wanted);
    if (isValidManagedFileName(fileName))
        FUZZ_CHECK_WITH(!containsAnyOf(fileName, FORBIDDEN_IN_NAMES), fileName);
    return 0;
}

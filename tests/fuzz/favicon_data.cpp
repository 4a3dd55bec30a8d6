// SPDX-License-Identifier: MIT
// What a website hands over for its favicon. Input: the Content-Type on the first line, the body
// after it. The body is read as the page (in the charset named) and searched for an inline
// "data:" icon, and taken as the icon itself; both are decoded. Never a crash, never more memory
// than a few times the input (run with -malloc_limit_mb), and an image only when it fits its box.
#include "core/entry_icons.h"
#include "fuzz_check.h"

#include <QUrl>

namespace {

void checkDecode(const QByteArray& bytes) {
    for (const int box : {16, 52}) {
        const QImage image = decodeIcon(bytes, box);
        if (!image.isNull())
            FUZZ_CHECK_WITH(image.width() <= box && image.height() <= box,
                            QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? input : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);

    const QString page = decodeFaviconPage(body, contentType);
    if (const std::optional<QUrl> link =
            findFaviconLink(page, QUrl(QStringLiteral("http://example.test/")))) {
        if (const std::optional<QByteArray> inline_ = dataUrlBytes(*link)) {
            FUZZ_CHECK(link->scheme().toLower() == QLatin1String("data"));
            checkDecode(*inline_);
        }
    }
    checkDecode(body);
    return 0;
}

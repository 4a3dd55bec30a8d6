// SPDX-License-Identifier: MIT
// Decoding downloaded icon bytes: never a crash, and an image comes back only when it fits the box.
#include "core/entry_icons.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const int box : {16, 32}) {
        const QImage image = decodeIcon(fuzzBytes(data, size), box);
        if (!image.isNull())
            FUZZ_CHECK_WITH(image.width() <= box && image.height() <= box,
                            QStringLiteral("%1 x %2").arg(image.width()).arg(image.height()));
    }
    return 0;
}

// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QTest>

// QCOMPARE on Json values prints them as JSON text. Without this Qt Test probes for a QDebug
// operator, and Json's conversion to any type breaks that probe on Windows (QDebug << MSG).
namespace QTest {
template <> inline char* toString(const Json& value) {
    return qstrdup(value.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
}
} // namespace QTest

// SPDX-License-Identifier: MIT
#pragma once

#include "core/clock.h"

#include <optional>

// Real time until a test fixes it; the monotonic clock moves only when a test advances it.
class FakeClock final : public Clock {
public:
    std::optional<QDateTime> fixedNow;
    qint64 monotonic = 0;

    QDateTime now() const override { return fixedNow.value_or(QDateTime::currentDateTime()); }
    qint64 monotonicMs() const override { return monotonic; }
};

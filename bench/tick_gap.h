// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// How long the event loop went without running: the largest gap between ticks of a 5 ms timer
// from start() on.
class TickGap {
public:
    TickGap() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_largest = std::max(m_largest, m_sinceTick.nsecsElapsed());
            m_sinceTick.restart();
        });
    }
    void start() {
        m_sinceTick.start();
        m_ticker.start(5);
    }
    void stop() { m_ticker.stop(); }
    // Counts the time since the last tick too.
    double largestMs() const { return std::max(m_largest, m_sinceTick.nsecsElapsed()) / 1e6; }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_largest = 0;
};

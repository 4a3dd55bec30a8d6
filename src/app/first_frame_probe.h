// SPDX-License-Identifier: MIT
#pragma once

#include "core/console_log.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>

// For the start-up benchmark: installed on the application, it prints the monotonic time of the
// first painted frame of a window (the paint of any of its widgets) and ends the program. Header
// only, so that the bare comparison window uses the same probe without linking the dashboard.
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(QWidget* window) : m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_done = true;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
            consoleLine(QStringLiteral("first-frame %1").arg(static_cast<long long>(ms)));
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    bool m_done = false;
};

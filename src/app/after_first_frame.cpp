// SPDX-License-Identifier: MIT
#include "app/after_first_frame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

// Watches the application's paint events until one belongs to the window, then hands the work to
// the event loop so that it runs after that paint has reached the screen.
class FirstFrameWatcher : public QObject {
public:
    FirstFrameWatcher(QWidget* window, QObject* context, std::function<void()> work, int fallbackMs)
        : QObject(context), m_window(window), m_work(std::move(work)) {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, &FirstFrameWatcher::finish);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window.data()) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, &FirstFrameWatcher::finish);
        }
        return false;
    }

private:
    void finish() {
        if (!m_work)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        const std::function<void()> work = std::exchange(m_work, {});
        deleteLater();
        work();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
};

} // namespace

void runAfterFirstFrame(QWidget* window, QObject* context, std::function<void()> work, int fallbackMs) {
    new FirstFrameWatcher(window, context, std::move(work), fallbackMs);
}

// SPDX-License-Identifier: MIT
#include "ui/main_window_size.h"

#include "core/window_size_rules.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Only a window that has to shrink is touched again once its frame is known.
void fit(QWidget* window, const QMargins& frame, bool always) {
    const QScreen* screen = window->screen();
    const MainWindowSize fitted = mainWindowSize(screen ? screen->availableGeometry() : QRect(), frame);
    if (!always && !fitted.position)
        return;
    window->setMinimumSize(fitted.minimum);
    window->resize(fitted.size);
    if (fitted.position)
        window->move(*fitted.position);
}

// The frame's margins are known only once the window is shown.
class FitFrameWhenShown final : public QObject {
public:
    explicit FitFrameWhenShown(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->removeEventFilter(this);
            if (const QWindow* handle = m_window->windowHandle(); handle && !handle->frameMargins().isNull())
                fit(m_window, handle->frameMargins(), false);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

void applyMainWindowSize(QWidget* window) {
    fit(window, {}, true);
    new FitFrameWhenShown(window);
}

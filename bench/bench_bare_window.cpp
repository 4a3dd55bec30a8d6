// SPDX-License-Identifier: MIT
// The floor for start-up: a bare Qt Widgets window. With BARE_WINDOW_TEXT set it shows one label with
// umlauts and an emoji, so that it pays for loading the fonts as any window with text does. With
// DASHBOARD_EXIT_AFTER_FIRST_FRAME set it prints the time of its first paint and ends, as the
// dashboard does; otherwise it stays open until it is ended from outside.
//
// Two variants check the outside probe of the benchmark, each by BARE_WINDOW_* milliseconds:
// PAINT_DELAY_MS holds the first paint back after it started (the frame reaches the screen that much
// later than the paint event), TEXT_AFTER_MS shows the window empty first and the label that much after its
// first paint.
#include "app/first_frame_probe.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <thread>

namespace {

void addText(QWidget* window) {
    if (!window->layout())
        new QVBoxLayout(window);
    auto* label = new QLabel(QString::fromUtf8("Grüße 📷"), window);
    window->layout()->addWidget(label);
    label->show();
}

class BareWindow : public QWidget {
public:
    BareWindow(int firstPaintDelayMs, int textAfterMs)
        : m_firstPaintDelayMs(firstPaintDelayMs), m_textAfterMs(textAfterMs) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        if (m_firstPaintDelayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_firstPaintDelayMs));
            m_firstPaintDelayMs = 0;
        }
        // Counted from the first (empty) paint, so that the text shows that much after it.
        if (m_textAfterMs > 0) {
            QTimer::singleShot(m_textAfterMs, this, [this] { addText(this); });
            m_textAfterMs = 0;
        }
        QWidget::paintEvent(event);
    }

private:
    int m_firstPaintDelayMs;
    int m_textAfterMs;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int textAfterMs = qEnvironmentVariableIntValue("BARE_WINDOW_TEXT_AFTER_MS");
    BareWindow window(qEnvironmentVariableIntValue("BARE_WINDOW_PAINT_DELAY_MS"), textAfterMs);
    window.resize(1350, 850);
    if (qEnvironmentVariableIsSet("BARE_WINDOW_TEXT") && textAfterMs <= 0)
        addText(&window);
    FirstFrameProbe quitter(&window);
    if (qEnvironmentVariableIsSet("DASHBOARD_EXIT_AFTER_FIRST_FRAME"))
        app.installEventFilter(&quitter);
    window.show();
    return QApplication::exec();
}

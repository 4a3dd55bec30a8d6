// SPDX-License-Identifier: MIT
// The floor for start-up: a bare Qt Widgets window that exits after its first paint. With
// BARE_WINDOW_TEXT set it shows one label with umlauts and an emoji, so that it pays for loading
// the fonts as any window with text does.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <cstdio>

// Prints the monotonic time of the first paint, as the dashboard does, and quits.
class FirstPaintQuits : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_done = true;
            std::printf("first-frame %lld\n",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now().time_since_epoch())
                                                   .count()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1350, 850);
    if (qEnvironmentVariableIsSet("BARE_WINDOW_TEXT")) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QString::fromUtf8("Grüße 📷"), &window));
    }
    FirstPaintQuits quitter;
    app.installEventFilter(&quitter);
    window.show();
    return QApplication::exec();
}

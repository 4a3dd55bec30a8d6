// SPDX-License-Identifier: MIT
// The floor for start-up: a bare Qt Widgets window that exits after its first paint.
#include <QApplication>
#include <QEvent>
#include <QWidget>

class FirstPaintQuits : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1350, 850);
    FirstPaintQuits quitter;
    window.installEventFilter(&quitter);
    window.show();
    return QApplication::exec();
}

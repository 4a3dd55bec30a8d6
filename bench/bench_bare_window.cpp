// SPDX-License-Identifier: MIT
// The floor for start-up: a bare Qt Widgets window that exits after its first paint. With
// BARE_WINDOW_TEXT set it shows one label with umlauts and an emoji, so that it pays for loading
// the fonts as any window with text does.
#include "app/first_frame_probe.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1350, 850);
    if (qEnvironmentVariableIsSet("BARE_WINDOW_TEXT")) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QString::fromUtf8("Grüße 📷"), &window));
    }
    FirstFrameProbe quitter(&window);
    app.installEventFilter(&quitter);
    window.show();
    return QApplication::exec();
}

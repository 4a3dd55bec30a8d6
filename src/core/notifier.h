// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

// One desktop notice: a title, one line of text and the program's icon (a file path, may be empty).
struct DesktopNotice {
    QString title;
    QString text;
    QString iconPath;
};

// A way to show desktop notices (the desktop's notification service, the tray). Notices are shown
// without waiting; a transport that cannot show one hands it back through unavailable().
class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void show(const DesktopNotice& notice) = 0;

signals:
    // The user clicked one of our notices.
    void clicked();
    // This transport cannot show the notice (no service, no tray).
    void unavailable(const DesktopNotice& notice);
};

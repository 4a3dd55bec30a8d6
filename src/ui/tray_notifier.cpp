// SPDX-License-Identifier: MIT
#include "ui/tray_notifier.h"

#include "core/console_log.h"

#include <QApplication>
#include <QSystemTrayIcon>

// Shows notices through one tray icon, created on first use and then reused; a click on the
// balloon or on the icon ends in clicked(). Without a tray the notice goes to the console and out
// through unavailable().
TrayNotifier::TrayNotifier(QObject* parent) : Notifier(parent) {}

TrayNotifier::~TrayNotifier() = default;

void TrayNotifier::show(const DesktopNotice& notice) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        consoleLine(QStringLiteral("Benachrichtigung"), QStringLiteral("kein Infobereich: ") + notice.text);
        emit unavailable(notice);
        return;
    }
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_tray->setToolTip(notice.title);
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, &Notifier::clicked);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons, such as a middle click or the context menu, emit nothing.
            if (reason == QSystemTrayIcon::Trigger)
                emit clicked();
        });
    }
    // The window icon arrives after the first frame; a notice comes later.
    m_tray->setIcon(QApplication::windowIcon());
    m_tray->show();
    m_tray->showMessage(notice.title, notice.text, QApplication::windowIcon(), 10000);
}

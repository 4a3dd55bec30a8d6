// SPDX-License-Identifier: MIT
#pragma once

#include "core/notifier.h"

class QSystemTrayIcon;

// Notices as balloon messages of an icon in the tray (Windows, macOS, and Linux desktops without a
// notification service). The icon appears with the first notice and stays until the program ends.
class TrayNotifier final : public Notifier {
    Q_OBJECT
public:
    explicit TrayNotifier(QObject* parent = nullptr);
    ~TrayNotifier() override;

    void show(const DesktopNotice& notice) override;

private:
    QSystemTrayIcon* m_tray = nullptr;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

class Platform;
class Prompts;
class QWidget;
class VPNWindow;
class VpnController;

// The one VPN window: the footer's VPN label opens it, or brings the open one to the front.
class VpnWindowOpener : public QObject {
    Q_OBJECT
public:
    VpnWindowOpener(QWidget* mainWindow, VpnController& vpn, Prompts& prompts, const Platform& platform,
                    QObject* parent = nullptr);

    void open();

private:
    QWidget* m_mainWindow;
    VpnController& m_vpn;
    Prompts& m_prompts;
    const Platform& m_platform;
    QPointer<VPNWindow> m_window;
};

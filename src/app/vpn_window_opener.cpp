// SPDX-License-Identifier: MIT
#include "app/vpn_window_opener.h"

#include "dialogs/vpn_window.h"

VpnWindowOpener::VpnWindowOpener(QWidget* mainWindow, VpnController& vpn, Prompts& prompts,
                                 const Platform& platform, QObject* parent)
    : QObject(parent), m_mainWindow(mainWindow), m_vpn(vpn), m_prompts(prompts), m_platform(platform) {}

void VpnWindowOpener::open() {
    // A closed window is hidden until it is deleted: then a new one is made.
    if (m_window && m_window->isVisible()) {
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    m_window = new VPNWindow(m_vpn, m_prompts, m_platform, m_mainWindow);
}

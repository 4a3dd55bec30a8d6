// SPDX-License-Identifier: MIT
#pragma once

#include "app/dashboard_app.h"
#include "app/footer_bar.h"
#include "dialogs/vpn_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// The VPN window shown after a click on the footer (a closed one may wait hidden for its deletion).
inline VPNWindow* openVpnWindow(DashboardApp& app) {
    QTest::mouseClick(app.footer().vpn_footer_label(), Qt::LeftButton);
    for (VPNWindow* window : app.rootWidget()->findChildren<VPNWindow*>()) {
        if (window->isVisible())
            return window;
    }
    return nullptr;
}

// Clicks the window's button of this object name.
inline void clickButton(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    button->click();
}

inline void selectProfileRow(VPNWindow* window, int row) {
    window->profile_tree()->setCurrentItem(window->profile_tree()->topLevelItem(row));
}

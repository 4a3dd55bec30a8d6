// SPDX-License-Identifier: MIT
#pragma once

#include "core/vpn_profiles.h"
#include "ui/text_var.h"

#include <QWidget>
#include <initializer_list>
#include <optional>

class Platform;
class Prompts;
class QBoxLayout;
class QLabel;
class QTimer;
class QTreeWidget;
class VpnController;

// Where the user manages and uses VPN profiles: the table with their state, import, rename and
// delete, the two OpenVPN programs, connect and disconnect. Not modal; kept above the main window.
class VPNWindow : public QWidget {
    Q_OBJECT
public:
    // Shown at once over mainWindow, its parent. The boxes about OpenVPN itself and about a failed
    // connection open over mainWindow, the others over this window.
    VPNWindow(VpnController& vpn, Prompts& prompts, const Platform& platform, QWidget* mainWindow);

    TextVar& status() { return m_status; }
    QTreeWidget* profile_tree() const { return m_tree; }

    void import_profiles();
    void check_openvpn();
    void choose_openvpn();
    void auto_find_openvpn();
    void check_openvpn_gui();
    void choose_openvpn_gui();
    void rescan_gui_profiles();
    void connect_selected();
    void disconnect();
    void rename_selected();
    void delete_selected();
    void close_window();
    void render();
    void update_status();

    std::optional<int> get_selected_index() const;
    // The selected row's profile index; none selected: says so and gives nullopt.
    std::optional<int> selectedIndexOrHint();
    std::optional<VpnProfile> get_selected_profile() const;
    // The credentials prompt; nullopt when cancelled.
    std::optional<QPair<QString, QString>> ask_vpn_credentials(const VpnProfile& profile);

    void schedule_close_after_disconnect();
    void cancel_disconnect_auto_close();
    // The auto-close is pending.
    bool autoClosePending() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ButtonAction {
        const char* text;
        const char* name;
        void (VPNWindow::*action)();
    };
    // One row of buttons, each calling its action.
    void addButtons(QBoxLayout* row, std::initializer_list<ButtonAction> buttons);
    void connect_profile(const VpnProfile& profile);
    void close_after_disconnect_if_idle();

    VpnController& m_vpn;
    Prompts& m_prompts;
    const Platform& m_platform;
    QWidget* m_mainWindow;
    TextVar m_status;
    QTreeWidget* m_tree = nullptr;
    QTimer* m_disconnectCloseAfter = nullptr; // _disconnect_close_after_id
};

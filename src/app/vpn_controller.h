// SPDX-License-Identifier: MIT
#pragma once

#include "core/direct_tunnels.h"
#include "core/result.h"
#include "core/vpn_profiles.h"
#include "ui/text_var.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ConfigDocument;
class Platform;
class ProcessLauncher;
class Prompts;
class QProcess;
class QProcessEnvironment;
class QTimer;
class QWidget;
struct ProgramSearch;

// The VPN subsystem: the profile list in the configuration, the two OpenVPN programs, direct
// OpenVPN connections (outside Windows), OpenVPN GUI connections with their status detection
// (Windows), and the footer text that sums up which profiles are up. All state lives here and is
// read and written on the user-interface thread only.
class VpnController : public QObject {
    Q_OBJECT
public:
    using ProfileCallback = std::function<void(const VpnProfile&)>;
    using FailureCallback = std::function<void(const QString&)>;
    using DoneCallback = std::function<void()>;

    // systemProgramFolders: searched for OpenVPN after PATH outside Windows. askpassProgram: sudo's
    // password helper, empty for none. dialogParent: the parent of its file dialogs and boxes.
    VpnController(Platform& platform, Prompts& prompts, ProcessLauncher& processes, const Clock& clock,
                  ConfigDocument& config, QStringList systemProgramFolders, QString askpassProgram,
                  QWidget* dialogParent, QObject* parent = nullptr);
    // A credentials file still on disk is removed; a direct connection still running is left
    // running (the status detection of the next start finds it again).
    ~VpnController() override;

    TextVar& vpn_status_var() { return m_vpnStatusVar; }
    QColor vpnStatusColour() const { return m_statusColour; }

    // The profile list (configuration section vpn_profiles), addressed by index.
    QList<VpnProfile> profiles() const;
    std::optional<VpnProfile> profileAt(int index) const;
    void import_vpn_profiles();
    void delete_vpn_profile(int index);
    bool rename_vpn_profile(int index, const QString& new_name);

    // Adds the profiles found in OpenVPN GUI's profile folders; the number added.
    int sync_openvpn_gui_profiles();

    // The two programs: searched, chosen by hand, or searched afresh. nullopt: none.
    std::optional<QString> find_openvpn();
    std::optional<QString> select_openvpn_path();
    std::optional<QString> reset_openvpn_path();
    std::optional<QString> find_openvpn_gui();
    std::optional<QString> select_openvpn_gui_path();

    // Runtime state.
    bool is_vpn_profile_active(const VpnProfile& profile) const;
    bool is_vpn_profile_connecting(const VpnProfile& profile) const;
    // The active profiles in the order they came up.
    QList<VpnProfile> activeProfiles() const;
    // The profile most recently recorded as up (or being started directly).
    std::optional<VpnProfile> activeProfile() const { return m_activeProfile; }
    bool anyConnecting() const { return !m_connecting.isEmpty(); }
    // A direct connection's process is held (from its start until it has ended).
    bool directConnectionHeld() const { return m_held == Held::Direct; }
    // The direct connection's profile while OpenVPN runs and has not come up yet.
    std::optional<VpnProfile> startingDirectProfile() const;
    bool isStartingDirectly(const VpnProfile& profile) const;
    // GUI connections are up ("OPENVPN_GUI").
    bool guiConnectionsUp() const { return m_held == Held::Gui; }
    // The credentials file now on disk, empty when there is none.
    QString authFilePath() const { return m_authFile; }
    void set_dashboard_vpn_status(const std::optional<VpnProfile>& profile, bool active = false);
    void update_dashboard_vpn_status();

    // Direct OpenVPN connections.
    // The new credentials file's path; a failure (also printed) when it could not be written.
    Result<QString> create_vpn_auth_file(const QString& user_name, const QString& password);
    void cleanup_vpn_auth_file();
    // The program and its arguments; a failure when OpenVPN is not found.
    Result<QStringList> build_vpn_command(const QString& profilePath, const std::optional<QString>& authFile);
    void start_vpn(const VpnProfile& profile, ProfileCallback on_success, FailureCallback on_failure,
                   const std::optional<QString>& user_name = std::nullopt,
                   const std::optional<QString>& password = std::nullopt);
    // Ends the direct connection this program started, or else a direct tunnel the status detection
    // found running (the one of profile, or every one when profile is not given).
    void stop_vpn(DoneCallback on_done = {}, const std::optional<VpnProfile>& profile = std::nullopt);
    // Direct tunnels found running by the status detection and not started by this run.
    QList<VpnProfile> foundTunnels() const;

    // OpenVPN GUI connections and the status detection.
    void start_vpn_via_gui(const VpnProfile& profile, ProfileCallback on_success, FailureCallback on_failure);
    // startTime: wall-clock seconds since the epoch when the connect was asked for.
    void watch_openvpn_gui_connection(const VpnProfile& profile, double startTime, ProfileCallback on_success,
                                      FailureCallback on_failure, int timeout_seconds = 90);
    void stop_vpn_via_gui(const std::optional<VpnProfile>& profile, DoneCallback on_done = {});
    void refresh_vpn_status_from_system(DoneCallback on_done = {});
    void sync_vpn_profiles_and_status();

signals:
    void vpnStatusColourChanged(const QColor& colour);
    // A connection that was up ended without a stop asked for here: a direct connection, an OpenVPN
    // GUI connection or a found tunnel. Not sent for "Trennen" nor when the program ends.
    void connectionLost(const QString& profileName);

private:
    enum class Held { Nothing, Gui, Direct };
    struct DirectRun;
    struct FoundTunnel;

    bool windows() const;
    QString key(const VpnProfile& profile) const;
    QString setting(const char* name) const;
    void storeSetting(const char* name, const QString& value);
    // The program a search found, stored under setting_name when the search says so.
    std::optional<QString> adoptFoundProgram(const ProgramSearch& found, const char* setting_name,
                                             const QString& foundLine);
    struct ChosenProgram {
        QString chosen; // as the file dialog gave it
        QString stored; // absolute, with the platform's separators
    };
    // A program chosen by hand and stored under setting_name; nullopt when cancelled, or when
    // accepted refuses it (then with the box refusedTitle/refusedText).
    std::optional<ChosenProgram> chooseProgram(const char* setting_name, const QString& title,
                                               const QString& filter,
                                               const std::function<bool(const QString&)>& accepted,
                                               const QString& refusedTitle, const QString& refusedText);
    void putActive(const QString& profileKey, const VpnProfile& profile);
    void removeActive(const QString& profileKey);
    void setActiveProfileToLast();
    void dropDirectProcess();
    void readDirectOutput(const std::shared_ptr<DirectRun>& run, bool toTheEnd);
    void directProcessEnded(const std::shared_ptr<DirectRun>& run, int exitCode);
    void finishStop(const std::shared_ptr<DirectRun>& run);
    void adoptFoundTunnels(const QList<DirectTunnel>& tunnels, const QList<VpnProfile>& snapshot);
    void stopFoundTunnels(const std::optional<VpnProfile>& profile, DoneCallback on_done);
    // Sends the signal through sudo's own process when it is ours, else through "sudo -A kill".
    void signalFoundTunnel(const FoundTunnel& tunnel, bool kill);
    void checkFoundTunnels();
    void foundTunnelEnded(const std::shared_ptr<FoundTunnel>& tunnel);
    QProcessEnvironment sudoEnvironment() const;

    Platform& m_platform;
    Prompts& m_prompts;
    ProcessLauncher& m_processes;
    const Clock& m_clock;
    ConfigDocument& m_config;
    const QStringList m_systemProgramFolders;
    const QString m_askpassProgram;
    QWidget* m_dialogParent;
    TextVar m_vpnStatusVar{QStringLiteral("VPN: getrennt")};
    QColor m_statusColour{QStringLiteral("#64748B")};

    QList<QPair<QString, VpnProfile>> m_active;     // vpn_active_profiles, in order
    QList<QPair<QString, VpnProfile>> m_connecting; // vpn_connecting_profiles
    // OpenVPN GUI connections the user disconnected: the detection may still see one for a while,
    // and its end is then no news.
    QSet<QString> m_disconnectAsked;
    std::optional<VpnProfile> m_activeProfile;
    Held m_held = Held::Nothing;   // vpn_process
    QProcess* m_process = nullptr; // the direct connection's process while Held::Direct
    std::shared_ptr<DirectRun> m_run;
    QList<std::shared_ptr<FoundTunnel>> m_found;
    QTimer* m_foundWatch = nullptr;
    QString m_authFile;
};

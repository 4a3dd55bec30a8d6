// SPDX-License-Identifier: MIT
#pragma once

#include "core/config_store.h"
#include "ui/app_services.h"

#include <QObject>
#include <QString>
#include <optional>

class AutoBackup;
class BackupManager;
class ConfigDocument;
class EntryDrops;
class EntryOperations;
class NotamKey;
class ClickableLabel;
class LinkPages;
class LinkReorder;
class FaviconLoader;
class IconRedraws;
class OperationGate;
class FooterBar;
class HeaderBar;
class KeyboardShortcuts;
class QuickFind;
class LiveInfo;
class StatusLights;
class UpdateCheck;
class VpnController;
class WebcamTab;
class TabStrip;
class QWidget;

// The one main object: owns the configuration document (ConfigDocument) and the helper objects of
// the main window, builds them in order and wires their signals.
class DashboardApp : public QObject {
    Q_OBJECT
public:
    DashboardApp(QWidget* root, AppServices services);
    ~DashboardApp() override;

    // The configuration document; every change of it goes through this object.
    ConfigDocument& config() const { return *m_config; }

    // Centres a child window over the main window and brings it to the front.
    void position_child_over_main(QWidget* child, std::optional<int> width = std::nullopt,
                                  std::optional<int> height = std::nullopt);
    // The settings dialog, modal; returns when it has been closed.
    void open_settings();

    // The main window.
    QWidget* rootWidget() const { return m_root; }

    const AppServices& services() const { return m_services; }
    Platform& platform() const { return m_services.platform; }
    Prompts& prompts() const { return m_services.prompts; }
    const UserFolders& folders() const { return m_services.folders; }
    const NotamEnvironment& notamEnvironment() const { return m_notamEnv; }
    // The stored NOTAM key, read after the first frame or when first needed.
    NotamKey& notamKey() const { return *m_notamKey; }
    FaviconLoader& favicons() const { return *m_favicons; }
    // Work that changes the configuration from a timer or a deferred drop goes through it, so that
    // it never lands in the middle of a copy or a save.
    OperationGate& operations() const { return *m_operations; }

    // The helper objects, one per subject.
    TabStrip& tabs() const { return *m_tabs; }
    LinkPages& linkPages() const { return *m_linkPages; }
    EntryOperations& entryOperations() const { return *m_entryOperations; }
    HeaderBar& header() const { return *m_header; }
    FooterBar& footer() const { return *m_footer; }
    LiveInfo& liveInfo() const { return *m_liveInfo; }
    StatusLights& statusLights() const { return *m_statusLights; }
    VpnController& vpn() const { return *m_vpn; }
    UpdateCheck& updates() const { return *m_updates; }
    BackupManager& backup() const { return *m_backup; }
    AutoBackup& autoBackup() const { return *m_autoBackup; }
    QuickFind& quickFind() const { return *m_quickFind; }
    LinkReorder& linkReorder() const { return *m_linkReorder; }
    WebcamTab& webcams() const { return *m_webcams; }
    // Drops onto the window and the file dialog's import.
    EntryDrops& drops() const { return *m_drops; }

private:
    void create_main_area();
    // The clicks and signals between the helper objects.
    void connectSubjects();

    QWidget* m_root;
    AppServices m_services;
    NotamEnvironment m_notamEnv;
    ConfigDocument* m_config = nullptr;
    NotamKey* m_notamKey = nullptr;
    FaviconLoader* m_favicons = nullptr;
    OperationGate* m_operations = nullptr;
    LiveInfo* m_liveInfo = nullptr;
    StatusLights* m_statusLights = nullptr;
    VpnController* m_vpn = nullptr;
    UpdateCheck* m_updates = nullptr;
    BackupManager* m_backup = nullptr;
    AutoBackup* m_autoBackup = nullptr;
    HeaderBar* m_header = nullptr;
    FooterBar* m_footer = nullptr;
    QuickFind* m_quickFind = nullptr;
    WebcamTab* m_webcams = nullptr;
    EntryDrops* m_drops = nullptr;
    KeyboardShortcuts* m_shortcuts = nullptr;
    IconRedraws* m_iconRedraws = nullptr; // re-draws tabs for arrived favicons
    LinkReorder* m_linkReorder = nullptr;
    TabStrip* m_tabs = nullptr;
    EntryOperations* m_entryOperations = nullptr;
    LinkPages* m_linkPages = nullptr;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "app/tab_button.h"
#include "core/config_store.h"
#include "core/json.h"
#include "ui/app_services.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <optional>

class AutoBackup;
class BackupManager;
class ConfigDocument;
class EntryDrops;
class NotamKey;
class ClickableLabel;
class LinkEntryView;
class LinkReorder;
class LinkTabPage;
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
class TabRowScroller;
class QFrame;
class QLabel;
class QStackedWidget;
class QWidget;

// The one main object: owns the configuration document (ConfigDocument), the widgets of the main
// window and the runtime state. Its operations are spread over files by subject.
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

    // Tab bar (tab_bar.cpp)
    void build_dashboard_tabs();
    QString get_tab_color(const QString& tab_key);
    void create_tab_button(const QString& tab_key, const QString& display_text);
    void create_plus_button();
    void tab_hover(const QString& key, bool entering);
    void update_tab_button_styles();
    void select_tab(const QString& tab_key, bool save_as_last = true);
    void show_tab_context_menu(const QPoint& globalPos, const QString& tab_key);
    void rename_tab_from_context(const QString& old_name);
    void change_tab_color_from_context(const QString& tab_name);
    void delete_tab_from_context(const QString& tab_name);
    void add_tab();
    void rebuild_all_tabs(const QString& select = QString());

    // Link pages (link_rendering.cpp)
    void create_link_tab(const QString& tab_name, const Json& entries);
    void refresh_link_tab(const QString& tab_name);
    // Builds the page of a link tab if it has not been shown yet; nullptr for other tabs.
    LinkTabPage* ensure_link_page(const QString& tab_name);
    // The tab colour as the page's outer frame.
    void colour_page(const QString& tab_key);
    void render_links(LinkTabPage* parent_tab, const Json& entries);
    void change_tab_view_mode(const QString& tab_name);
    void show_link_icon_context_menu(const QPoint& globalPos, const QString& tab_name, int index,
                                     const Json& entry);
    void enforce_note_position_zero(const QString& tab_name);
    // The icon of an entry at the given size; a null pixmap draws the text placeholder. awaited
    // gets the address of a favicon on its way.
    QPixmap get_dashboard_entry_icon(const Json& entry, int size, const QString& tab_name,
                                     QString* awaited = nullptr);
    // Puts an arrived favicon into the rows of page that wait for it, without a re-draw.
    void showArrivedIcon(LinkTabPage* page, const QString& address, int size);
    // Selects a link tab as a click does, scrolls to the entry at its drawn index and marks it for
    // a moment. index -1: the tab only.
    void showEntryInTab(const QString& tab_name, int index);

    // Entry operations and the tab note (entry_operations.cpp)
    void add_link(const QString& tab_name);
    void rename_dashboard_entry(const QString& tab_name, int index);
    void rename_file_entry(const QString& tab_name, int index) { rename_dashboard_entry(tab_name, index); }
    void delete_link(const QString& tab_name, int index);
    void open_entry(const Json& entry);
    void move_link(const QString& tab_name, int index, int direction);
    void move_link_to_edge(const QString& tab_name, int index, bool to_front = true);
    void open_note_editor(const QString& tab_name);
    // Stores a saved note as the tab's first entry, dropping earlier note entries.
    void place_note_entry(const QString& tab_name, const QString& note_path);

    // The entry list of a link tab; nullptr when the tab does not exist.
    const Json* tabEntries(const QString& tab_name) const;
    // The entry drawn as row `row` of a link tab (items written as text read as entries).
    std::optional<Json> shownEntry(const QString& tab_name, int row);
    LinkTabPage* linkPage(const QString& tab_name) const;

    // The main window.
    QWidget* rootWidget() const { return m_root; }

    // The tab bar: the band, the row of buttons in it and the stack of pages below.
    QFrame* tabBarFrame() const { return m_tabBarFrame; }
    QWidget* tabRow() const { return m_tabRow; }
    QStackedWidget* tabContentContainer() const { return m_tabPages; }
    // Tab keys in button order.
    const QStringList& tabOrder() const { return m_tabOrder; }
    const QHash<QString, QWidget*>& tabFrames() const { return m_tabFrames; }
    QWidget* tabFrame(const QString& key) const { return m_tabFrames.value(key); }
    const QHash<QString, TabButton*>& tabButtons() const { return m_tabButtons; }
    TabButton* tabButton(const QString& key) const { return m_tabButtons.value(key); }
    TabButton* plusButton() const { return m_plusButton; }
    const std::optional<QString>& activeTab() const { return m_activeTab; }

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

    TabRowScroller* tabRowScroller() const { return m_tabRowScroller; }

    // The helper objects, one per subject.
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
    // The tab bar follows changes of the tab list, the tab colours and the whole document.
    void followConfigChanges();
    void restyle_tab_button(const QString& key, bool hovered);
    // The clicks, keys and drags of a link page's entries, wired once when the page is built.
    void connect_link_view(LinkTabPage* page);

    QWidget* m_root;
    QFrame* m_tabBarFrame = nullptr;
    QWidget* m_tabRow = nullptr;
    QStackedWidget* m_tabPages = nullptr;
    // Pages and buttons by tab key; m_tabOrder holds the keys in button order.
    QStringList m_tabOrder;
    QHash<QString, QWidget*> m_tabFrames;
    QHash<QString, TabButton*> m_tabButtons;
    TabButton* m_plusButton = nullptr;
    std::optional<QString> m_activeTab;

    AppServices m_services;
    NotamEnvironment m_notamEnv;
    ConfigDocument* m_config = nullptr;
    NotamKey* m_notamKey = nullptr;
    FaviconLoader* m_favicons = nullptr;
    OperationGate* m_operations = nullptr;
    TabRowScroller* m_tabRowScroller = nullptr; // scrolls the tab buttons when they do not fit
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
    QHash<QString, QPixmap> m_drawnIcons;     // "kind/size" -> drawn file-type icon
    QHash<QString, QPixmap> m_faviconPixmaps; // "address/size" -> arrived favicon
};

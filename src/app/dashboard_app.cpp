// SPDX-License-Identifier: MIT
#include "app/dashboard_app.h"
#include "core/console_log.h"

#include "app/after_first_frame.h"
#include "app/auto_backup.h"
#include "app/backup_manager.h"
#include "app/config_document.h"
#include "app/deletion_notice.h"
#include "app/desktop_notices.h"
#include "app/entry_drops.h"
#include "app/entry_operations.h"
#include "app/favicon_loader.h"
#include "app/footer_bar.h"
#include "app/header_bar.h"
#include "app/icon_redraws.h"
#include "app/keyboard_shortcuts.h"
#include "app/link_pages.h"
#include "app/link_reorder.h"
#include "app/live_info.h"
#include "app/notam_key.h"
#include "app/operation_gate.h"
#include "app/quick_find.h"
#include "app/status_lights.h"
#include "app/tab_order_keeper.h"
#include "app/tab_strip.h"
#include "app/undo_history.h"
#include "app/update_check.h"
#include "app/vpn_controller.h"
#include "app/vpn_window_opener.h"
#include "app/webcam_tab.h"
#include "app/window_icon.h"
#include "core/auto_backup_rules.h"
#include "core/constants.h"
#include "core/credential_store.h"
#include "core/helpers.h"
#include "core/home_folders.h"
#include "core/notifier.h"
#include "core/platform/platform.h"
#include "core/user_folders.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "ui/clickable_label.h"
#include "ui/desktop_notifier.h"
#include "ui/dialog_placement.h"
#include "ui/font_warm_up.h"
#include "ui/german_locale.h"
#include "ui/main_window_size.h"
#include "ui/prompts.h"
#include "ui/qt_translations.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {
// How long after construction the first outside requests go out.
constexpr int FIRST_REQUESTS_DELAY_MS = 300;
} // namespace

// Builds the main window, creates the helper objects behind it and connects them to each other.
// The constructor goes by dependency: the operation gate and configuration document first, then
// the services that read them, then header, main area and footer, and last the pages and tools
// that need the tab strip. Work that would hold up the first frame is put off with
// runAfterFirstFrame() or timers. connectSubjects() then joins the helpers by signals, so most of
// them need not know each other. Lambdas that capture this read members set later in the
// constructor, so they must not be called while it is still creating them.
DashboardApp::DashboardApp(QWidget* rootWindow, AppServices services)
    : m_root(rootWindow), m_services(std::move(services)),
      m_notamEnv(NotamEnvironment::fromPlatform(m_services.platform)), m_operations(new OperationGate(this)) {
    // Windows groups taskbar buttons by this ID and expects it before the process shows its first
    // window.
    if (platform().isWindows())
        platform().setAppUserModelId(QStringLiteral("Orvantis.Dashboard.V2.1"));

    applyMainWindowSize(m_root);

    // A data folder that cannot be created or written: the program still starts; saving will then
    // report each failure.
    QString folderError;
    get_dashboard_base_dir(folders(), &folderError);
    // Writing is tested only when the folder itself was available, so a start logs one folder
    // problem at most.
    const QString problem = folderError.isEmpty()
                                ? checkDataFolderWritable(folders())
                                : QStringLiteral("Datenordner nicht verfügbar: ") + folderError;
    if (!problem.isEmpty())
        consoleLine(problem);

    // The document reads its file inside this constructor, so the helpers created below can take
    // settings from it at once. It needs the operation gate, which the initialiser list has
    // already made.
    m_config = new ConfigDocument(folders().configFile, m_services.credentials, platform().isWindows(),
                                  prompts(), m_root, *m_operations, this);
    m_notamKey = new NotamKey(*m_config, m_services.credentials, this);
    migrate_legacy_user_data(folders(), m_services.legacyDocumentsDir);

    // Takes the document and the NOTAM key by reference, so both have to exist before this line.
    m_liveInfo = new LiveInfo(m_services, *m_config, m_notamEnv, *m_notamKey, m_root, this);
    m_statusLights = new StatusLights(m_services.http, m_services.addresses, m_services.clock, this);
    m_vpn = new VpnController(platform(), prompts(), m_services.processes, m_services.clock, *m_config,
                              m_services.systemProgramFolders, m_services.askpassProgram, m_root, this);
    m_updates = new UpdateCheck(m_services.http, m_services.addresses, platform(), prompts(), m_root, this);
    m_backup = new BackupManager(*m_config, *m_notamKey, m_services.credentials, prompts(), platform(),
                                 m_services.clock, folders(), m_root, this);
    m_autoBackup =
        new AutoBackup(*m_config, m_services.clock, *m_operations,
                       autoBackupFolder(backupFolder(platform().homeFolder())), folders().documentsDir, this);
    // The first look into the folder costs the first frame nothing.
    runAfterFirstFrame(m_root, m_autoBackup, [this] { m_autoBackup->start(); });
    // The active tab is passed as a function because m_tabs is not set until create_main_area()
    // runs further down. EntryDrops must therefore not ask for it while it is being constructed.
    m_drops = new EntryDrops(
        m_root, *m_config, prompts(), platform(), folders(), *m_operations,
        [this] { return m_tabs->activeTab(); }, this);
    m_header = new HeaderBar(m_root, *m_config, m_services.clock, *m_liveInfo, *m_updates, this);
    m_footer =
        new FooterBar(m_root, platform(), prompts(), m_services.addresses, *m_statusLights, *m_vpn, this);
    m_header->update_dashboard_name_display();

    m_favicons = new FaviconLoader(m_services.http, this);
    // LinkReorder needs the link pages and LinkPages needs a LinkReorder reference. The lambda
    // breaks that circle: it looks m_linkPages up when called, by which time the constructor has
    // set it.
    m_linkReorder = new LinkReorder(
        *m_config, m_root, [this] { return m_tabs->activeTab(); },
        [this](const QString& tab) { return m_linkPages->linkPage(tab); }, this);
    m_iconRedraws = new IconRedraws(
        *m_operations, [this](const QString& tab) { return m_linkReorder->linkDragHolds(tab); },
        [this](const QString& tab) {
            // The tab may have been deleted or renamed meanwhile.
            if (m_linkPages->linkPage(tab))
                m_linkPages->refresh_link_tab(tab);
        },
        this);
    // The network stack starts after the first frame.
    m_favicons->holdFor(FIRST_REQUESTS_DELAY_MS);
    // An arrived icon does not redraw its tab directly. It goes through IconRedraws, which is
    // given the gate and the drag check above, so a redraw can wait while a drag holds the tab's
    // rows.
    connect(m_favicons, &FaviconLoader::iconReady, this,
            [this](const QString&, int, const QString& tab) { m_iconRedraws->schedule(tab); });
    // Icons that arrived during a drag are drawn when it ends.
    connect(m_linkReorder, &LinkReorder::dragEnded, m_iconRedraws, &IconRedraws::dragEnded);

    // Qt's own buttons and dialogs speak German like the rest of the program.
    install_qt_german_translations();
    use_german_locale();
    setup_theme();
    create_styles();
    // Reading the icon files loads an image plugin; the first frame does not show the icon.
    runAfterFirstFrame(m_root, this, [this] { apply_window_icon(m_root, platform()); });

    // Has to be installed before create_main_area(), which adds its container through
    // m_root->layout(). With no margins and no spacing the parts of the window touch each other
    // and its edges.
    auto* layout = new QVBoxLayout(m_root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header measures the first text.
    FontWarmUp::wait();
    // The flag is false when no NOTAM address is configured. Later changes of the label's
    // visibility arrive through LiveInfo::notamShownChanged.
    m_header->create_header(!get_notam_api_url(m_config->config_data(), m_notamEnv).isEmpty());
    create_main_area();
    m_footer->create_footer();
    // Needs the tab strip's page container, so it can only be created after create_main_area().
    m_webcams = new WebcamTab(
        m_root, m_tabs->tabContentContainer(), *m_config, *m_operations, prompts(), platform(),
        m_services.addresses, [this] { return m_liveInfo->current_city(); }, this);
    // The tab bar shows the page that replaced the stand-in.
    connect(m_webcams, &WebcamTab::pageBuilt, m_tabs,
            [this](QWidget* page) { m_tabs->setPage(WEBCAM_TAB_KEY, page); });
    connect(m_tabs, &TabStrip::webcamTabDue, m_webcams,
            [this] { m_tabs->addPage(WEBCAM_TAB_KEY, m_webcams->create_webcam_tab()); });
    // webcamPage() is called for its effect and its result is ignored. Other tab keys pass through
    // here too and must not cause the webcam page to be built.
    connect(m_tabs, &TabStrip::tabShowing, m_webcams, [this](const QString& key) {
        if (key == WEBCAM_TAB_KEY)
            m_webcams->webcamPage();
    });
    m_entryOperations = new EntryOperations(m_root, *m_config, prompts(), platform(), folders(), this);
    // Refers to the tab strip, favicon loader, reorder, drop and entry helpers, so it comes after
    // them.
    m_linkPages = new LinkPages(*m_tabs, *m_config, platform(), *m_favicons, *m_linkReorder, *m_drops,
                                *m_entryOperations, m_root, m_services.fetchFavicons, this);

    // Runs after the webcam connections above and after LinkPages exists, because a signal sent
    // during the build reaches only receivers that are already connected.
    m_tabs->build_dashboard_tabs();
    // The keyboard starts on the shown tab: the first control of the window is a header text, where
    // Space would open a website.
    if (const auto shown = m_tabs->activeTab())
        if (TabButton* button = m_tabs->tabButton(*shown))
            button->setFocus(Qt::OtherFocusReason);
    // Here the pointer itself is copied into the lambda, which works because m_tabs is set by now.
    // The same capture in the lambdas further up would have copied a pointer that was not yet set.
    m_quickFind = new QuickFind(
        *m_config, platform(), folders().documentsDir, [tabs = m_tabs] { return tabs->tabOrder(); }, m_root,
        m_tabs->tabContentContainer());
    m_shortcuts = new KeyboardShortcuts(
        m_root, *m_config,
        {[tabs = m_tabs] { return tabs->tabOrder(); }, [tabs = m_tabs] { return tabs->activeTab(); }});
    // Tab buttons and pages made after the footer still come between header and footer.
    new TabOrderKeeper(m_root, this);

    // Only the Windows drop hook feeds the queue; elsewhere it stays empty and needs no poll.
    if (platform().isWindows())
        QTimer::singleShot(100, m_drops, &EntryDrops::poll_drop_queue);
    m_header->update_clock();
    // Like the favicons, the first requests wait until the window is up: setting up the network
    // stack would otherwise delay the first frame.
    QTimer::singleShot(FIRST_REQUESTS_DELAY_MS, this, [this] {
        // LiveInfo works with this same NotamKey object, so the key's loading is requested before
        // load_live_data() is called.
        m_notamKey->loadLater();
        m_statusLights->load_service_status_logos();
        m_updates->check_latest_version();
        m_liveInfo->load_live_data();
    });
    m_header->load_logo_async();
    // The start-up work is staggered: the first requests at 300 ms, the service states at 700 ms
    // and the VPN sync at 1200 ms. These are single shots that fire from the event loop, so the
    // connections made below are in place before their results arrive. Nothing here repeats them.
    QTimer::singleShot(1200, m_vpn, &VpnController::sync_vpn_profiles_and_status);
    QTimer::singleShot(700, m_statusLights, &StatusLights::refresh_service_statuses);
    QTimer::singleShot(LIVE_REFRESH_MS, m_liveInfo, &LiveInfo::auto_refresh_live_data);
    connectSubjects();
    m_tabs->followConfigChanges();
}

// Called near the end of the constructor because the senders and receivers must exist. The VPN
// window opener, the undo history and the desktop notices are created here without a member
// pointer; they live on as children of this object and are reached through their connections
// alone.
void DashboardApp::connectSubjects() {
    // The page is refreshed before it is selected, so it comes up with the new entries. Passing
    // false keeps the selection from being stored as the last active tab, which would be another
    // save; addEntries() can store it together with the entries.
    connect(m_drops, &EntryDrops::entriesAdded, m_linkPages, [this](const QString& tab) {
        m_linkPages->refresh_link_tab(tab);
        m_tabs->select_tab(tab, false);
    });
    connect(m_drops, &EntryDrops::tabRedrawDue, m_linkPages, &LinkPages::refresh_link_tab);
    connect(m_linkReorder, &LinkReorder::entryMoved, m_linkPages, &LinkPages::refresh_link_tab);
    // A lambda is needed because a pointer to select_tab() cannot make use of its default second
    // argument, and the signal supplies only the tab. The default stores the tab as the last
    // active one.
    connect(m_entryOperations, &EntryOperations::tabSelectionRequested, m_tabs,
            [this](const QString& tab) { m_tabs->select_tab(tab); });
    connect(m_quickFind, &QuickFind::entryChosen, m_entryOperations, &EntryOperations::open_entry);
    connect(m_quickFind, &QuickFind::webcamChosen, m_webcams, &WebcamTab::open_webcam);
    connect(m_quickFind, &QuickFind::noteChosen, m_entryOperations, &EntryOperations::open_note_editor);
    connect(m_quickFind, &QuickFind::showInTabChosen, m_linkPages, &LinkPages::showEntryInTab);
    connect(m_shortcuts, &KeyboardShortcuts::quickFindRequested, m_quickFind, &QuickFind::open);
    connect(m_shortcuts, &KeyboardShortcuts::tabRequested, m_tabs,
            [this](const QString& tab) { m_tabs->select_tab(tab); });
    connect(m_shortcuts, &KeyboardShortcuts::newTabRequested, m_tabs, &TabStrip::add_tab);
    connect(m_shortcuts, &KeyboardShortcuts::newLinkRequested, m_entryOperations, &EntryOperations::add_link);
    connect(m_shortcuts, &KeyboardShortcuts::newWebcamRequested, m_webcams, &WebcamTab::add_webcam);
    connect(m_shortcuts, &KeyboardShortcuts::filesRequested, m_drops, &EntryDrops::add_files_via_dialog);
    connect(m_shortcuts, &KeyboardShortcuts::noteRequested, m_entryOperations,
            &EntryOperations::open_note_editor);
    // Forwards to the header's own signal instead of calling the action, so key and header control
    // share the connections below and cannot drift apart.
    connect(m_shortcuts, &KeyboardShortcuts::refreshRequested, m_header, &HeaderBar::refreshRequested);
    connect(m_shortcuts, &KeyboardShortcuts::settingsRequested, m_header, &HeaderBar::settingsRequested);
    connect(m_header, &HeaderBar::settingsRequested, this, &DashboardApp::open_settings);
    connect(m_header, &HeaderBar::refreshRequested, m_liveInfo, &LiveInfo::refresh_live_data);
    // The labels are fetched once, at this moment, and must already exist: connect() with a null
    // sender only prints a warning and makes no connection.
    connect(m_header->weather_label(), &ClickableLabel::clicked, m_liveInfo, &LiveInfo::open_weather_website);
    connect(m_header->kp_label(), &ClickableLabel::clicked, m_liveInfo, &LiveInfo::open_kp_website);
    connect(m_header->notam_label(), &ClickableLabel::clicked, m_liveInfo, &LiveInfo::open_notam_website);
    connect(m_liveInfo, &LiveInfo::kpColorChanged, m_header, &HeaderBar::setKpColor);
    connect(m_liveInfo, &LiveInfo::notamColorChanged, m_header, &HeaderBar::setNotamColor);
    connect(m_liveInfo, &LiveInfo::notamShownChanged, m_header, &HeaderBar::setNotamLabelShown);
    // A new header colour is the Kp text's new background and may change what reads on it.
    connect(m_header, &HeaderBar::recoloured, m_liveInfo, [this] {
        m_liveInfo->applyKpColorAgain();
        m_liveInfo->applyNotamColor();
    });
    connect(m_header->latest_version_label(), &ClickableLabel::clicked, m_updates,
            &UpdateCheck::download_latest_version);
    connect(m_updates, &UpdateCheck::noticeShownChanged, m_header, &HeaderBar::setLatestVersionShown);
    connect(m_statusLights, &StatusLights::statusColorChanged, m_footer, &FooterBar::setStatusColor);
    connect(m_statusLights, &StatusLights::logoChanged, m_footer, &FooterBar::setStatusLogo);
    // palette() returns a const reference, so the colour is changed in a copy and set back.
    // Selecting the tab here uses the default argument and therefore also stores it as the last
    // active tab.
    connect(m_backup, &BackupManager::windowResetRequested, this, [this] {
        QPalette palette = m_root->palette();
        palette.setColor(QPalette::Window, QColor(DEFAULT_HEADER_COLOR));
        m_root->setPalette(palette);
        m_tabs->select_tab(QStringLiteral("Start"));
    });
    connect(m_backup, &BackupManager::manualWorkStarted, m_autoBackup, &AutoBackup::pause);
    connect(m_backup, &BackupManager::manualWorkEnded, m_autoBackup, &AutoBackup::resume);
    connect(m_backup, &BackupManager::liveRefreshRequested, m_liveInfo, &LiveInfo::refresh_live_data);
    auto* vpnWindows = new VpnWindowOpener(m_root, *m_vpn, prompts(), platform(), this);
    connect(m_footer, &FooterBar::vpnWindowRequested, vpnWindows, &VpnWindowOpener::open);
    connect(m_shortcuts, &KeyboardShortcuts::vpnWindowRequested, vpnWindows, &VpnWindowOpener::open);
    // The delay counts from the signal, and the timer is bound to m_vpn, so it does nothing once
    // that object is gone. Requests are not merged: two signals lead to two syncs.
    connect(m_backup, &BackupManager::vpnSyncRequested, m_vpn, [this](int delayMs) {
        QTimer::singleShot(delayMs, m_vpn, &VpnController::sync_vpn_profiles_and_status);
    });

    // The undo path is a loop through the document. A recorded deletion shows the notice; the
    // notice or the shortcut calls undo(); the document puts the item back and emits a restored
    // signal, which redraws the page below. The notice is hidden both after an undo and when
    // nothing is left to undo.
    auto* undo = new UndoHistory(*m_config, *m_operations, platform().isWindows(), this);
    DeletionNotice* notice = m_footer->deletionNotice();
    connect(undo, &UndoHistory::recorded, notice, &DeletionNotice::showDeleted);
    connect(undo, &UndoHistory::undone, notice, &QWidget::hide);
    connect(undo, &UndoHistory::nothingLeft, notice, &QWidget::hide);
    connect(notice, &DeletionNotice::undoRequested, undo, &UndoHistory::undo);
    connect(m_shortcuts, &KeyboardShortcuts::undoRequested, undo, &UndoHistory::undo);
    // The signal also carries the entry's index; Qt drops trailing arguments that the slot does
    // not take, so the whole tab is drawn again.
    connect(m_config, &ConfigDocument::entryRestored, m_linkPages, &LinkPages::refresh_link_tab);
    connect(m_config, &ConfigDocument::webcamRestored, m_webcams, &WebcamTab::render_webcams);
    // Built again without saving: the restore was the one save.
    connect(m_config, &ConfigDocument::tabRestored, this, [this](const QString& name, bool shown) {
        // Read before the rebuild, which may change the active tab. If the restored tab was the
        // last active one when it was deleted, it is selected again. If the user was on "Start"
        // when another tab was deleted, shown is false and "Start" stays selected.
        const QString before = m_tabs->activeTab().value_or(QString());
        m_tabs->rebuild_all_tabs();
        m_tabs->select_tab(shown ? name : before, false);
    });
    // A notifier supplied with the services is used as it is and stays with its owner; one is made
    // here only when none was supplied.
    std::unique_ptr<Notifier> ownNotifier = m_services.notifier ? nullptr : makeDesktopNotifier();
    auto* notices =
        new DesktopNotices(*m_config, ownNotifier ? *ownNotifier : *m_services.notifier, m_root, this);
    // The unique_ptr keeps the notifier until DesktopNotices exists to be its parent. From then on
    // Qt deletes it as a child, which happens after the body of the DesktopNotices destructor, so
    // the reference held there stays valid until then.
    if (ownNotifier)
        ownNotifier.release()->setParent(notices);
    connect(m_statusLights, &StatusLights::serviceStateChanged, notices,
            &DesktopNotices::serviceStateChanged);
    connect(m_vpn, &VpnController::connectionLost, notices, &DesktopNotices::vpnConnectionLost);
    connect(m_updates, &UpdateCheck::newerVersionFound, notices, &DesktopNotices::newerVersionFound);
    connect(m_autoBackup, &AutoBackup::autoBackupFailed, notices, &DesktopNotices::autoBackupFailed);
}

// Helpers created with this object as parent are deleted by the QObject base destructor, after the
// members of DashboardApp are gone. Their destructors must not reach back through this.
DashboardApp::~DashboardApp() = default;

void DashboardApp::open_settings() {
    // Settings can be opened before the delayed loadLater() has run, so the key is fetched now,
    // before the dialog receives it.
    m_notamKey->ensure();
    // The city is passed as a function because the location can be changed while the dialog is
    // open. Whether a webcam tab exists is settled once, when the dialog is created.
    DashboardSettingsDialog dialog({m_root, *m_config, *m_notamKey, *m_backup, *m_header,
                                    m_updates->latest_version_var(), platform(), prompts(),
                                    m_services.addresses, [this] { return m_liveInfo->current_city(); },
                                    m_tabs->tabFrame(WEBCAM_TAB_KEY) != nullptr});
    // These connections must be made before run(), which returns only after the dialog has closed.
    // They end by themselves when the dialog leaves scope.
    connect(&dialog, &DashboardSettingsDialog::locationChangeRequested, m_liveInfo,
            &LiveInfo::open_location_dialog);
    connect(&dialog, &DashboardSettingsDialog::updateDownloadRequested, m_updates,
            &UpdateCheck::download_latest_version);
    connect(&dialog, &DashboardSettingsDialog::tabRenameRequested, m_tabs,
            &TabStrip::rename_tab_from_context);
    connect(&dialog, &DashboardSettingsDialog::tabDeleteRequested, m_tabs,
            &TabStrip::delete_tab_from_context);
    dialog.run();
}

void DashboardApp::create_main_area() {
    auto* container = new QFrame(m_root);
    container->setObjectName(QStringLiteral("main_area"));
    // By default a child widget leaves its background to its parent, so without this the white
    // palette would have no effect and the root's window colour would show through.
    container->setAutoFillBackground(true);
    QPalette white = container->palette();
    white.setColor(QPalette::Window, Qt::white);
    container->setPalette(white);
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_tabs = new TabStrip(container, column, *m_config, prompts(), m_root, this);

    m_root->layout()->addWidget(container);
    // The cast relies on the constructor having installed a QVBoxLayout. The stretch factor of 1
    // gives spare height to this container ahead of neighbours whose factor is 0.
    static_cast<QVBoxLayout*>(m_root->layout())->setStretchFactor(container, 1);
}

void DashboardApp::position_child_over_main(QWidget* child, std::optional<int> width,
                                            std::optional<int> height) {
    showChildOverWindow(m_root, child, width, height);
}

// SPDX-License-Identifier: MIT
#include "app/dashboard_app.h"
#include "core/console_log.h"

#include "app/after_first_frame.h"
#include "app/backup_manager.h"
#include "app/config_document.h"
#include "app/entry_drops.h"
#include "app/favicon_loader.h"
#include "app/footer_bar.h"
#include "app/header_bar.h"
#include "app/icon_redraws.h"
#include "app/keyboard_shortcuts.h"
#include "app/link_reorder.h"
#include "app/live_info.h"
#include "app/notam_key.h"
#include "app/operation_gate.h"
#include "app/quick_find.h"
#include "app/status_lights.h"
#include "app/tab_row_scroller.h"
#include "app/update_check.h"
#include "app/vpn_controller.h"
#include "app/vpn_window_opener.h"
#include "app/webcam_tab.h"
#include "app/window_icon.h"
#include "core/constants.h"
#include "core/credential_store.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/user_folders.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "ui/clickable_label.h"
#include "ui/dialog_placement.h"
#include "ui/font_warm_up.h"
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

namespace {
// How long after construction the first outside requests go out.
constexpr int FIRST_REQUESTS_DELAY_MS = 300;
} // namespace

DashboardApp::DashboardApp(QWidget* rootWindow, AppServices services)
    : root(rootWindow), m_services(std::move(services)),
      m_notamEnv(NotamEnvironment::fromPlatform(m_services.platform)), m_operations(new OperationGate(this)) {
    if (platform().isWindows())
        platform().setAppUserModelId(QStringLiteral("Orvantis.Dashboard.V2.1"));

    root->resize(1350, 850);
    root->setMinimumSize(1000, 650);

    // A data folder that cannot be created or written: the program still starts; saving will then
    // report each failure.
    QString folderError;
    get_dashboard_base_dir(folders(), &folderError);
    const QString problem = folderError.isEmpty()
                                ? checkDataFolderWritable(folders())
                                : QStringLiteral("Datenordner nicht verfügbar: ") + folderError;
    if (!problem.isEmpty())
        consoleLine(problem);

    m_config = new ConfigDocument(folders().configFile, m_services.credentials, platform().isWindows(),
                                  prompts(), root, *m_operations, this);
    m_notamKey = new NotamKey(*m_config, m_services.credentials, this);
    migrate_legacy_user_data(folders(), m_services.legacyDocumentsDir);

    m_liveInfo = new LiveInfo(m_services, *m_config, m_notamEnv, *m_notamKey, root, this);
    m_statusLights = new StatusLights(m_services.http, m_services.addresses, this);
    m_vpn = new VpnController(platform(), prompts(), m_services.processes, m_services.clock, *m_config,
                              m_services.systemProgramFolders, m_services.askpassProgram, root, this);
    m_updates = new UpdateCheck(m_services.http, m_services.addresses, platform(), prompts(), root, this);
    m_backup = new BackupManager(*m_config, *m_notamKey, m_services.credentials, prompts(), platform(),
                                 m_services.clock, folders(), root, this);
    m_drops = new EntryDrops(
        root, *m_config, prompts(), platform(), folders(), *m_operations, [this] { return active_tab; },
        this);
    connect(m_drops, &EntryDrops::entriesAdded, this, [this](const QString& tab) {
        refresh_link_tab(tab);
        select_tab(tab, false);
    });
    connect(m_drops, &EntryDrops::tabRedrawDue, this, &DashboardApp::refresh_link_tab);
    m_header = new HeaderBar(root, *m_config, m_services.clock, *m_liveInfo, *m_updates, this);
    m_footer =
        new FooterBar(root, platform(), prompts(), m_services.addresses, *m_statusLights, *m_vpn, this);
    m_header->update_dashboard_name_display();

    m_favicons = new FaviconLoader(m_services.http, this);
    m_linkReorder = new LinkReorder(
        *m_config, root, [this] { return active_tab; }, [this](const QString& tab) { return linkPage(tab); },
        this);
    m_iconRedraws = new IconRedraws(
        *m_operations, [this](const QString& tab) { return m_linkReorder->linkDragHolds(tab); },
        [this](const QString& tab) {
            // The tab may have been deleted or renamed meanwhile.
            if (linkPage(tab))
                refresh_link_tab(tab);
        },
        this);
    // The network stack starts after the first frame.
    m_favicons->holdFor(FIRST_REQUESTS_DELAY_MS);
    connect(m_favicons, &FaviconLoader::iconReady, this,
            [this](const QString&, int, const QString& tab) { m_iconRedraws->schedule(tab); });
    // Icons that arrived during a drag are drawn when it ends.
    connect(m_linkReorder, &LinkReorder::dragEnded, m_iconRedraws, &IconRedraws::dragEnded);
    connect(m_linkReorder, &LinkReorder::entryMoved, this, &DashboardApp::refresh_link_tab);

    // Qt's own buttons and dialogs speak German like the rest of the program.
    install_qt_german_translations();
    setup_theme();
    create_styles();
    // Reading the icon files loads an image plugin; the first frame does not show the icon.
    runAfterFirstFrame(root, this, [this] { apply_window_icon(root, platform()); });

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header measures the first text.
    FontWarmUp::wait();
    m_header->create_header(!get_notam_api_url(m_config->config_data(), m_notamEnv).isEmpty());
    create_main_area();
    m_footer->create_footer();
    m_webcams = new WebcamTab(
        root, tab_content_container, *m_config, *m_operations, prompts(), platform(), m_services.addresses,
        [this] { return m_liveInfo->current_city(); }, this);
    // The tab bar shows the page that replaced the stand-in.
    connect(m_webcams, &WebcamTab::pageBuilt, this,
            [this](QWidget* page) { tab_frames.insert(WEBCAM_TAB_KEY, page); });

    tab_content_container->setAutoFillBackground(true);
    build_dashboard_tabs();
    m_quickFind = new QuickFind(
        *m_config, platform(), folders().documentsDir, [this] { return tab_order; }, root,
        tab_content_container);
    m_shortcuts =
        new KeyboardShortcuts(root, *m_config, {[this] { return tab_order; }, [this] { return active_tab; }});

    // Only the Windows drop hook feeds the queue; elsewhere it stays empty and needs no poll.
    if (platform().isWindows())
        QTimer::singleShot(100, m_drops, &EntryDrops::poll_drop_queue);
    m_header->update_clock();
    // Like the favicons, the first requests wait until the window is up: setting up the network
    // stack would otherwise delay the first frame.
    QTimer::singleShot(FIRST_REQUESTS_DELAY_MS, this, [this] {
        m_notamKey->loadLater();
        m_statusLights->load_service_status_logos();
        m_updates->check_latest_version();
        m_liveInfo->load_live_data();
    });
    m_header->load_logo_async();
    QTimer::singleShot(1200, m_vpn, &VpnController::sync_vpn_profiles_and_status);
    QTimer::singleShot(700, m_statusLights, &StatusLights::refresh_service_statuses);
    QTimer::singleShot(LIVE_REFRESH_MS, m_liveInfo, &LiveInfo::auto_refresh_live_data);
    connectSubjects();
    followConfigChanges();
}

void DashboardApp::connectSubjects() {
    connect(m_quickFind, &QuickFind::entryChosen, this, &DashboardApp::open_entry);
    connect(m_quickFind, &QuickFind::webcamChosen, m_webcams, &WebcamTab::open_webcam);
    connect(m_quickFind, &QuickFind::noteChosen, this, &DashboardApp::open_note_editor);
    connect(m_quickFind, &QuickFind::showInTabChosen, this, &DashboardApp::showEntryInTab);
    connect(m_shortcuts, &KeyboardShortcuts::quickFindRequested, m_quickFind, &QuickFind::open);
    connect(m_shortcuts, &KeyboardShortcuts::tabRequested, this,
            [this](const QString& tab) { select_tab(tab); });
    connect(m_shortcuts, &KeyboardShortcuts::newTabRequested, this, &DashboardApp::add_tab);
    connect(m_shortcuts, &KeyboardShortcuts::newLinkRequested, this, &DashboardApp::add_link);
    connect(m_shortcuts, &KeyboardShortcuts::newWebcamRequested, m_webcams, &WebcamTab::add_webcam);
    connect(m_shortcuts, &KeyboardShortcuts::filesRequested, m_drops, &EntryDrops::add_files_via_dialog);
    connect(m_shortcuts, &KeyboardShortcuts::noteRequested, this, &DashboardApp::open_note_editor);
    connect(m_shortcuts, &KeyboardShortcuts::refreshRequested, m_header, &HeaderBar::refreshRequested);
    connect(m_shortcuts, &KeyboardShortcuts::settingsRequested, m_header, &HeaderBar::settingsRequested);
    connect(m_header, &HeaderBar::settingsRequested, this, &DashboardApp::open_settings);
    connect(m_header, &HeaderBar::refreshRequested, m_liveInfo, &LiveInfo::refresh_live_data);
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
    connect(m_backup, &BackupManager::windowResetRequested, this, [this] {
        QPalette palette = root->palette();
        palette.setColor(QPalette::Window, QColor(DEFAULT_HEADER_COLOR));
        root->setPalette(palette);
        select_tab(QStringLiteral("Start"));
    });
    connect(m_backup, &BackupManager::liveRefreshRequested, m_liveInfo, &LiveInfo::refresh_live_data);
    auto* vpnWindows = new VpnWindowOpener(root, *m_vpn, prompts(), platform(), this);
    connect(m_footer, &FooterBar::vpnWindowRequested, vpnWindows, &VpnWindowOpener::open);
    connect(m_backup, &BackupManager::vpnSyncRequested, m_vpn, [this](int delayMs) {
        QTimer::singleShot(delayMs, m_vpn, &VpnController::sync_vpn_profiles_and_status);
    });
}

DashboardApp::~DashboardApp() = default;

void DashboardApp::open_settings() {
    m_notamKey->ensure();
    DashboardSettingsDialog dialog({root, *m_config, *m_notamKey, *m_backup, *m_header,
                                    m_updates->latest_version_var(), platform(), prompts(),
                                    m_services.addresses, [this] { return m_liveInfo->current_city(); },
                                    tab_frames.contains(WEBCAM_TAB_KEY)});
    connect(&dialog, &DashboardSettingsDialog::locationChangeRequested, m_liveInfo,
            &LiveInfo::open_location_dialog);
    connect(&dialog, &DashboardSettingsDialog::updateDownloadRequested, m_updates,
            &UpdateCheck::download_latest_version);
    connect(&dialog, &DashboardSettingsDialog::tabRenameRequested, this,
            &DashboardApp::rename_tab_from_context);
    connect(&dialog, &DashboardSettingsDialog::tabDeleteRequested, this,
            &DashboardApp::delete_tab_from_context);
    dialog.run();
}

void DashboardApp::create_main_area() {
    auto* container = new QFrame(root);
    container->setObjectName(QStringLiteral("main_area"));
    container->setAutoFillBackground(true);
    QPalette white = container->palette();
    white.setColor(QPalette::Window, Qt::white);
    container->setPalette(white);
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    tabbar_frame = new QFrame(container);
    tabbar_frame->setObjectName(QStringLiteral("tabbar_frame"));
    tabbar_frame->setAutoFillBackground(true);
    QPalette bar = tabbar_frame->palette();
    bar.setColor(QPalette::Window, QColor("#DDE3EA"));
    tabbar_frame->setPalette(bar);
    tabbar_frame->setFixedHeight(45);
    // The button row never wraps and never widens the window; when it is wider than the bar it scrolls.
    m_tabRowScroller = new TabRowScroller(tabbar_frame);
    tab_row = m_tabRowScroller->row();
    column->addWidget(tabbar_frame);

    tab_content_container = new QStackedWidget(container);
    tab_content_container->setObjectName(QStringLiteral("tab_content_container"));
    tab_content_container->setAutoFillBackground(true);
    tab_content_container->setPalette(white);
    column->addWidget(tab_content_container, 1);

    root->layout()->addWidget(container);
    static_cast<QVBoxLayout*>(root->layout())->setStretchFactor(container, 1);
}

void DashboardApp::position_child_over_main(QWidget* child, std::optional<int> width,
                                            std::optional<int> height) {
    showChildOverWindow(root, child, width, height);
}

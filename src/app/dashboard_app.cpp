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
    : m_root(rootWindow), m_services(std::move(services)),
      m_notamEnv(NotamEnvironment::fromPlatform(m_services.platform)), m_operations(new OperationGate(this)) {
    if (platform().isWindows())
        platform().setAppUserModelId(QStringLiteral("Orvantis.Dashboard.V2.1"));

    m_root->resize(1350, 850);
    m_root->setMinimumSize(1000, 650);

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
                                  prompts(), m_root, *m_operations, this);
    m_notamKey = new NotamKey(*m_config, m_services.credentials, this);
    migrate_legacy_user_data(folders(), m_services.legacyDocumentsDir);

    m_liveInfo = new LiveInfo(m_services, *m_config, m_notamEnv, *m_notamKey, m_root, this);
    m_statusLights = new StatusLights(m_services.http, m_services.addresses, m_services.clock, this);
    m_vpn = new VpnController(platform(), prompts(), m_services.processes, m_services.clock, *m_config,
                              m_services.systemProgramFolders, m_services.askpassProgram, m_root, this);
    m_updates = new UpdateCheck(m_services.http, m_services.addresses, platform(), prompts(), m_root, this);
    m_backup = new BackupManager(*m_config, *m_notamKey, m_services.credentials, prompts(), platform(),
                                 m_services.clock, folders(), m_root, this);
    m_drops = new EntryDrops(
        m_root, *m_config, prompts(), platform(), folders(), *m_operations, [this] { return m_activeTab; },
        this);
    connect(m_drops, &EntryDrops::entriesAdded, this, [this](const QString& tab) {
        refresh_link_tab(tab);
        select_tab(tab, false);
    });
    connect(m_drops, &EntryDrops::tabRedrawDue, this, &DashboardApp::refresh_link_tab);
    m_header = new HeaderBar(m_root, *m_config, m_services.clock, *m_liveInfo, *m_updates, this);
    m_footer =
        new FooterBar(m_root, platform(), prompts(), m_services.addresses, *m_statusLights, *m_vpn, this);
    m_header->update_dashboard_name_display();

    m_favicons = new FaviconLoader(m_services.http, this);
    m_linkReorder = new LinkReorder(
        *m_config, m_root, [this] { return m_activeTab; },
        [this](const QString& tab) { return linkPage(tab); }, this);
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
    runAfterFirstFrame(m_root, this, [this] { apply_window_icon(m_root, platform()); });

    auto* layout = new QVBoxLayout(m_root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header measures the first text.
    FontWarmUp::wait();
    m_header->create_header(!get_notam_api_url(m_config->config_data(), m_notamEnv).isEmpty());
    create_main_area();
    m_footer->create_footer();
    m_webcams = new WebcamTab(
        m_root, m_tabPages, *m_config, *m_operations, prompts(), platform(), m_services.addresses,
        [this] { return m_liveInfo->current_city(); }, this);
    // The tab bar shows the page that replaced the stand-in.
    connect(m_webcams, &WebcamTab::pageBuilt, this,
            [this](QWidget* page) { m_tabFrames.insert(WEBCAM_TAB_KEY, page); });

    m_tabPages->setAutoFillBackground(true);
    build_dashboard_tabs();
    m_quickFind = new QuickFind(
        *m_config, platform(), folders().documentsDir, [this] { return m_tabOrder; }, m_root, m_tabPages);
    m_shortcuts = new KeyboardShortcuts(m_root, *m_config,
                                        {[this] { return m_tabOrder; }, [this] { return m_activeTab; }});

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
        QPalette palette = m_root->palette();
        palette.setColor(QPalette::Window, QColor(DEFAULT_HEADER_COLOR));
        m_root->setPalette(palette);
        select_tab(QStringLiteral("Start"));
    });
    connect(m_backup, &BackupManager::liveRefreshRequested, m_liveInfo, &LiveInfo::refresh_live_data);
    auto* vpnWindows = new VpnWindowOpener(m_root, *m_vpn, prompts(), platform(), this);
    connect(m_footer, &FooterBar::vpnWindowRequested, vpnWindows, &VpnWindowOpener::open);
    connect(m_backup, &BackupManager::vpnSyncRequested, m_vpn, [this](int delayMs) {
        QTimer::singleShot(delayMs, m_vpn, &VpnController::sync_vpn_profiles_and_status);
    });
}

DashboardApp::~DashboardApp() = default;

void DashboardApp::open_settings() {
    m_notamKey->ensure();
    DashboardSettingsDialog dialog({m_root, *m_config, *m_notamKey, *m_backup, *m_header,
                                    m_updates->latest_version_var(), platform(), prompts(),
                                    m_services.addresses, [this] { return m_liveInfo->current_city(); },
                                    m_tabFrames.contains(WEBCAM_TAB_KEY)});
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
    auto* container = new QFrame(m_root);
    container->setObjectName(QStringLiteral("main_area"));
    container->setAutoFillBackground(true);
    QPalette white = container->palette();
    white.setColor(QPalette::Window, Qt::white);
    container->setPalette(white);
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_tabBarFrame = new QFrame(container);
    m_tabBarFrame->setObjectName(QStringLiteral("tabbar_frame"));
    m_tabBarFrame->setAutoFillBackground(true);
    QPalette bar = m_tabBarFrame->palette();
    bar.setColor(QPalette::Window, QColor("#DDE3EA"));
    m_tabBarFrame->setPalette(bar);
    m_tabBarFrame->setFixedHeight(45);
    // The button row never wraps and never widens the window; when it is wider than the bar it scrolls.
    m_tabRowScroller = new TabRowScroller(m_tabBarFrame);
    m_tabRow = m_tabRowScroller->row();
    column->addWidget(m_tabBarFrame);

    m_tabPages = new QStackedWidget(container);
    m_tabPages->setObjectName(QStringLiteral("tab_content_container"));
    m_tabPages->setAutoFillBackground(true);
    m_tabPages->setPalette(white);
    column->addWidget(m_tabPages, 1);

    m_root->layout()->addWidget(container);
    static_cast<QVBoxLayout*>(m_root->layout())->setStretchFactor(container, 1);
}

void DashboardApp::position_child_over_main(QWidget* child, std::optional<int> width,
                                            std::optional<int> height) {
    showChildOverWindow(m_root, child, width, height);
}

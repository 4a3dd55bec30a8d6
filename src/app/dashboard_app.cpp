// SPDX-License-Identifier: MIT
#include "app/dashboard_app.h"
#include "core/console_log.h"

#include "app/favicon_loader.h"
#include "core/child_placement.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/user_folders.h"
#include "ui/prompts.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

DashboardApp::DashboardApp(QWidget* rootWindow, AppServices services)
    : root(rootWindow), m_services(std::move(services)),
      m_configStore(m_services.folders.configFile, m_services.credentials, m_services.platform.isWindows()),
      m_notamEnv(NotamEnvironment::fromPlatform(m_services.platform)) {
    if (platform().isWindows())
        platform().setAppUserModelId(QStringLiteral("Orvantis.Dashboard.V2.1"));

    root->setWindowTitle(QStringLiteral("Dashboard"));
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

    config_data = m_configStore.load_config();
    migrate_legacy_user_data(folders(), m_services.legacyDocumentsDir);

    m_favicons = new FaviconLoader(this);
    // The network stack starts after the first frame.
    m_favicons->holdFor(300);
    connect(m_favicons, &FaviconLoader::iconReady, this,
            [this](const QString&, int, const QString& tab) { schedule_icon_redraw(tab); });

    setup_theme();
    create_styles();

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    create_header();
    create_main_area();

    tab_content_container->setAutoFillBackground(true);
    build_dashboard_tabs();

    QTimer::singleShot(100, this, &DashboardApp::poll_drop_queue);
    update_clock();
}

DashboardApp::~DashboardApp() = default;

void DashboardApp::save_config() {
    ++m_saveCount;
    const QString error = m_configStore.save_config(config_data);
    if (!error.isEmpty())
        prompts().error(root, QStringLiteral("Speichern fehlgeschlagen"), error);
}

void DashboardApp::create_header() {
    // The header row; for now it carries the clock at its right end.
    header_frame = new QFrame(root);
    header_frame->setObjectName(QStringLiteral("header_frame"));
    header_frame->setAutoFillBackground(true);
    QPalette palette = header_frame->palette();
    const QString color = safe_string(config_data["settings"]["header_color"]);
    palette.setColor(QPalette::Window, QColor::isValidColorName(color) ? QColor(color) : QColor("#DDE3EA"));
    header_frame->setPalette(palette);

    auto* row = new QHBoxLayout(header_frame);
    row->setContentsMargins(18, 10, 18, 10);
    row->addStretch(1);
    clock_label = new QLabel(header_frame);
    clock_label->setObjectName(QStringLiteral("clock_label"));
    QFont font(QStringLiteral("Segoe UI"), 12);
    font.setBold(true);
    clock_label->setFont(font);
    clock_var.bind(clock_label);
    row->addWidget(clock_label);
    root->layout()->addWidget(header_frame);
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
    // The button row lives unmanaged inside the bar: it never wraps and never widens the window;
    // buttons that do not fit are cut off at the right.
    tab_row = new QWidget(tabbar_frame);
    tab_row->setObjectName(QStringLiteral("tab_row"));
    auto* rowLayout = new QHBoxLayout(tab_row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    column->addWidget(tabbar_frame);

    tab_content_container = new QStackedWidget(container);
    tab_content_container->setObjectName(QStringLiteral("tab_content_container"));
    tab_content_container->setAutoFillBackground(true);
    tab_content_container->setPalette(white);
    column->addWidget(tab_content_container, 1);

    root->layout()->addWidget(container);
    static_cast<QVBoxLayout*>(root->layout())->setStretchFactor(container, 1);
}

void DashboardApp::update_clock() {
    clock_var.set(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss")));
    QTimer::singleShot(1000, this, &DashboardApp::update_clock);
}

void DashboardApp::position_child_over_main(QWidget* child, std::optional<int> width,
                                            std::optional<int> height) {
    if (!child) {
        consoleLine(QStringLiteral("Unterfenster positionieren"), QStringLiteral("kein Fenster"));
        return;
    }
    root->ensurePolished();
    if (root->layout())
        root->layout()->activate();
    child->ensurePolished();
    if (child->layout())
        child->layout()->activate();

    const QPoint origin = root->mapToGlobal(QPoint(0, 0));
    const int childWidth = width.value_or(std::max(child->width(), child->sizeHint().width()));
    const int childHeight = height.value_or(std::max(child->height(), child->sizeHint().height()));
    const QSize screen = root->screen() ? root->screen()->geometry().size() : QSize(1920, 1080);
    const QPoint position =
        centredChildPosition(QRect(origin, root->size()), {childWidth, childHeight}, screen);

    child->resize(childWidth, childHeight);
    child->move(position);
    if (child->isWindow() && !child->parentWidget())
        child->setParent(root, child->windowFlags() | Qt::Dialog);
    if (child->isHidden())
        child->show();
    child->raise();
    child->activateWindow();
    child->setFocus(Qt::OtherFocusReason);
}

// SPDX-License-Identifier: MIT
#include "dialogs/dashboard_settings_dialog.h"

#include "app/notam_key.h"
#include "dialogs/settings_page_layout.h"
#include "ui/dialog_placement.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

// Builds the frame of the settings window and runs it. The constructor fetches what the pages show
// and then has create_ui build all four of them, so the parts must be usable by then. run() blocks
// in exec() until the window is closed and then carries out the work that closeThen may have left.
// m_config and m_prompts refer to objects named in m_parts, which therefore has to be declared
// before them.
DashboardSettingsDialog::DashboardSettingsDialog(SettingsDialogParts parts)
    : QDialog(parts.mainWindow), m_parts(std::move(parts)), m_config(m_parts.config),
      m_prompts(m_parts.prompts) {
    setObjectName(QStringLiteral("settings_dialog"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    // Modal over every window of the program; set before the first show, which makes it so.
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(600, 550);
    resize(680, 620);
    // The NOTAM page shows the stored key.
    m_parts.notamKey.ensure();
    create_ui();
}

void DashboardSettingsDialog::run() {
    showChildOverWindow(m_parts.mainWindow, this);
    showChildOverWindow(m_parts.mainWindow, this, 680, 620);
    exec();
    if (m_afterClose) {
        // Taken out of the member before the call, so that work which runs this dialog again does
        // not find itself still waiting there.
        const std::function<void()> work = std::move(m_afterClose);
        m_afterClose = nullptr;
        work();
    }
}

// done() only ends the loop in exec(); the work itself is called by run(), so this has an effect
// only while run() is active.
void DashboardSettingsDialog::closeThen(std::function<void()> work) {
    m_afterClose = std::move(work);
    done(QDialog::Accepted);
}

void DashboardSettingsDialog::create_ui() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("settings_pages"));
    pages->addTab(createGeneralPage(), QStringLiteral("&Allgemein"));
    pages->addTab(createTabsPage(), QStringLiteral("&Karteireiter"));
    pages->addTab(createNotamPage(), QStringLiteral("&NOTAM"));
    pages->addTab(createBackupPage(), QStringLiteral("&Backup"));
    column->addWidget(pages, 1);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    QPushButton* close = settingsButton(QString::fromUtf8("&Schließen"), this, "close_button");
    bar->addWidget(close);
    column->addLayout(bar);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// SPDX-License-Identifier: MIT
// Page "Backup": backup files and the daily automatic backup, the program version with the update download,
// the factory reset.
#include "app/backup_manager.h"
#include "app/config_document.h"
#include "core/auto_backup_rules.h"
#include "core/constants.h"
#include "core/home_folders.h"
#include "core/platform/platform.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "dialogs/settings_page_layout.h"
#include "ui/clickable_label.h"
#include "ui/text_var.h"

#include <QCheckBox>

// Builds the backup page from top to bottom and connects its controls to the backup manager, the
// configuration and the update signal. The three backup actions treat the window differently:
// export leaves it open, import closes it first and runs afterwards through closeThen, and the
// factory reset closes it only when the reset reports success. The red notice and the update
// button emit the same signal, so both start the same download request.
QWidget* DashboardSettingsDialog::createBackupPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("backup_page"));
    SettingsColumn column(page, 18);

    column.title(QStringLiteral("Dashboard-Konfiguration"), 12, 0, 8);
    column.hint(backupFolderHint(m_parts.platform.isWindows()), 0, 18);
    // The letter after & is the Alt shortcut. This page uses E, I, T, V and W, the dialog's tabs
    // and close button A, K, N, B and S; a letter used twice would only move the focus between its
    // controls instead of pressing one.
    QPushButton* exportButton =
        settingsButton(QStringLiteral("Backup &erstellen (.dash)"), page, "export_button");
    column.add(exportButton, 0, 10, true);
    QPushButton* importButton =
        settingsButton(QStringLiteral("Backup &importieren (.dash)"), page, "import_button");
    column.add(importButton, 0, 0, true);
    auto* daily = new QCheckBox(QString::fromUtf8("&Täglich automatisch sichern"), page);
    daily->setObjectName(QStringLiteral("auto_backup_check"));
    // Set before toggled is connected, so that showing the stored state does not write it back.
    daily->setChecked(autoBackupEnabled(m_config.config_data()));
    column.add(daily, 10, 0);
    connect(daily, &QCheckBox::toggled, this, [this](bool on) { m_config.setAutoBackupDaily(on); });
    connect(exportButton, &QPushButton::clicked, this, &DashboardSettingsDialog::export_dashboard_config);
    connect(importButton, &QPushButton::clicked, this, &DashboardSettingsDialog::import_dashboard_config);

    column.separator(18, 14);
    column.title(QStringLiteral("Programmversion"), 11);
    auto* version = new QLabel(QStringLiteral("Aktuell: ") + APP_VERSION, page);
    version->setObjectName(QStringLiteral("version_label"));
    column.add(version, 6, 4);
    auto* notice = new ClickableLabel(page);
    notice->setObjectName(QStringLiteral("latest_version_notice"));
    // Keeps QLabel from interpreting markup that the notice's text might contain.
    notice->setTextFormat(Qt::PlainText);
    notice->setFont(uiFont(9, true));
    setWidgetColors(notice, QColor(), QColor("#FF3B30"));
    notice->setCursor(Qt::PointingHandCursor);
    notice->setPressableByKeyboard();
    m_parts.latestVersion.bind(notice);
    // Tab stops at the notice only while it tells of a newer version.
    const auto reachWhenShown = [notice](const QString& text) {
        notice->setFocusPolicy(text.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    };
    // The signal reports later changes only. Without this first call, a notice that already has a
    // text when the page is built would not get its tab stop.
    reachWhenShown(m_parts.latestVersion.get());
    // With the label as context the connection ends when the label is destroyed, so the captured
    // pointer is not used after that.
    connect(&m_parts.latestVersion, &TextVar::changed, notice, reachWhenShown);
    column.add(notice, 0, 10);
    QPushButton* update = settingsButton(QStringLiteral("&Version aktualisieren"), page, "update_button");
    column.add(update, 0, 0, true);
    connect(notice, &ClickableLabel::clicked, this, &DashboardSettingsDialog::updateDownloadRequested);
    connect(update, &QPushButton::clicked, this, &DashboardSettingsDialog::updateDownloadRequested);

    column.separator(18, 14);
    column.title(QStringLiteral("Werkseinstellungen"), 11);
    column.hint(QString::fromUtf8("Alle Karteireiter und Dashboard-Einstellungen löschen und den "
                                  "Auslieferungszustand wiederherstellen."),
                6, 10, 560);
    QPushButton* reset =
        settingsButton(QStringLiteral("Auf &Werkseinstellungen zurücksetzen"), page, "factory_reset_button");
    column.add(reset, 0, 0, true);
    connect(reset, &QPushButton::clicked, this, &DashboardSettingsDialog::reset_dashboard_to_factory);
    column.finish();
    return page;
}

void DashboardSettingsDialog::export_dashboard_config() {
    m_parts.backup.export_config(this);
}

// The work captures the backup manager and not this, so it does not depend on the dialog's state
// when run() calls it after exec() has returned.
void DashboardSettingsDialog::import_dashboard_config() {
    // The import's own dialogs and the rebuild it triggers come after this window is gone.
    closeThen([&backup = m_parts.backup] { backup.import_config(); });
}

void DashboardSettingsDialog::reset_dashboard_to_factory() {
    // On false the dialog stays open with its pages as they are.
    if (m_parts.backup.reset_to_factory_defaults(this))
        done(QDialog::Accepted);
}

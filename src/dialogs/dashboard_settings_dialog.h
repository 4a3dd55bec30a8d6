// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class BackupManager;
class ConfigDocument;
class HeaderBar;
class NotamKey;
class Platform;
class Prompts;
class ServiceAddresses;
class TextVar;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

// What the settings dialog works with.
struct SettingsDialogParts {
    QWidget* mainWindow; // the dialog's parent, which it is shown over
    ConfigDocument& config;
    NotamKey& notamKey;
    BackupManager& backup;
    const HeaderBar& header; // whether the chosen logo could be read
    TextVar& latestVersion;  // the notice of a newer version, empty when there is none
    Platform& platform;
    Prompts& prompts;
    const ServiceAddresses& addresses;
    std::function<QString()> currentCity; // the place found for the header
    bool webcamTabShown;                  // offered as a start tab only when the window has it
};

// Every setting of the dashboard in one modal window with four pages. Each change is saved the
// moment it is made; the dialog keeps no setting of its own and writes through the configuration
// document or asks, by its signals, the subjects that own the rest. The pages are built and served
// in dashboard_settings_*.cpp.
class DashboardSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit DashboardSettingsDialog(SettingsDialogParts parts);

    // Shows the dialog over the main window and returns when it has been closed.
    void run();

    // The text of the location hint on the first page.
    QString get_location_settings_text() const;
    // The tab name on the selected line of the tab list, nullopt when no line is selected.
    std::optional<QString> get_selected_tab() const;

public slots:
    // Page "Allgemein"
    void save_dashboard_name();
    void change_location();
    void choose_header_color();
    void reset_header_color();
    void choose_logo();

    // Page "Karteireiter"
    void save_startup_tab_settings();
    void refresh_tab_list();
    void change_tab_color();
    void rename_selected();
    void delete_selected();
    void add_new_tab();

    // Page "NOTAM"
    void save_notam_api_settings();
    void clear_notam_api_settings();

    // Page "Backup"
    void export_dashboard_config();
    void import_dashboard_config();
    void reset_dashboard_to_factory();

signals:
    // Each is handled before emit returns: the dialog shows the outcome right after.
    void locationChangeRequested();
    void tabRenameRequested(const QString& name);
    void tabDeleteRequested(const QString& name);
    void updateDownloadRequested();

private:
    void create_ui();
    QWidget* createGeneralPage();
    QWidget* createTabsPage();
    QWidget* createNotamPage();
    QWidget* createBackupPage();
    void setStartMode(const QString& mode);
    void openNotamApiPortal();
    // Shows the line on the NOTAM page while the key is kept in the configuration file.
    void showWhereNotamKeyIsKept();
    // Closes the dialog; then runs work, once the dialog is gone.
    void closeThen(std::function<void()> work);

    SettingsDialogParts m_parts;
    ConfigDocument& m_config;
    Prompts& m_prompts;
    std::function<void()> m_afterClose;

    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_locationLabel = nullptr;
    QLabel* m_logoLabel = nullptr;

    QString m_startMode;
    QRadioButton* m_lastRadio = nullptr;
    QRadioButton* m_fixedRadio = nullptr;
    QComboBox* m_startTabCombo = nullptr;
    QListWidget* m_tabList = nullptr;

    QLineEdit* m_notamUrlEdit = nullptr;
    QLineEdit* m_notamKeyEdit = nullptr;
    QLineEdit* m_notamHeaderEdit = nullptr;
    QLabel* m_notamKeyInFileHint = nullptr;
};

// SPDX-License-Identifier: MIT
// Page "Allgemein": dashboard name, location, header colour, logo and desktop notices.
#include "app/config_document.h"
#include "app/header_bar.h"
#include "core/branding.h"
#include "core/constants.h"
#include "core/notice_settings.h"
#include "core/settings_rules.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "dialogs/settings_page_layout.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>

namespace {

// Builds the general page and handles its controls. A handler writes its value through m_config at
// once, and labels that depend on the outcome are then set again from the current state. Location
// and logo need more than the configuration: the city comes from a callback, and whether the logo
// can be read comes from the header, which reports it by signal after loading.
const QString NO_LOGO_TEXT = QStringLiteral("Kein eigenes Logo ausgewählt");

// The chosen path, and whether the header has to show the built-in logo instead.
QString logoText(const QString& path, bool unreadable) {
    // Tested first, so without a path the unreadable flag does not matter. An unreadable
    // "/bilder/logo.png" gives the path, a line break and the note about the built-in logo.
    if (path.isEmpty())
        return NO_LOGO_TEXT;
    if (!unreadable)
        return path;
    return path +
           QStringLiteral("\nDieses Bild kann nicht gelesen werden; es wird das eingebaute Logo gezeigt.");
}

} // namespace

QWidget* DashboardSettingsDialog::createGeneralPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("general_page"));
    SettingsColumn column(page, 18);
    const Json& settings = settingsSection(m_config.config_data());

    QLabel* nameCaption = column.title(QStringLiteral("&Dashboard-Name"), 11);
    column.hint(QString::fromUtf8("Text hinter „Dashboard“"), 4, 5);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    m_nameEdit = new QLineEdit(dashboardNameShown(settings), page);
    m_nameEdit->setObjectName(QStringLiteral("name_edit"));
    // Alt+D on the caption moves the focus to the field. A label can only have a buddy that
    // exists, so this follows the field's creation.
    nameCaption->setBuddy(m_nameEdit);
    QPushButton* apply = settingsButton(QString::fromUtf8("&Übernehmen"), page, "name_apply_button");
    nameRow->addWidget(m_nameEdit, 1);
    nameRow->addWidget(apply);
    column.add(nameRow, 0, 18);
    connect(apply, &QPushButton::clicked, this, &DashboardSettingsDialog::save_dashboard_name);
    // Typing alone stores nothing; the name is saved by the button or by Return.
    connect(m_nameEdit, &QLineEdit::returnPressed, this, &DashboardSettingsDialog::save_dashboard_name);

    column.title(QStringLiteral("Standort"), 11);
    m_locationLabel = column.hint(get_location_settings_text(), 6, 8, 550);
    m_locationLabel->setObjectName(QStringLiteral("location_text"));
    QPushButton* location = settingsButton(QString::fromUtf8("&Ort ändern"), page, "location_button");
    column.add(location, 0, 20);
    connect(location, &QPushButton::clicked, this, &DashboardSettingsDialog::change_location);

    column.title(QStringLiteral("Header-Farbe"), 11);
    auto* colorRow = new QHBoxLayout;
    colorRow->setSpacing(8);
    QPushButton* choose =
        settingsButton(QString::fromUtf8("&Header-Farbe auswählen"), page, "header_color_button");
    QPushButton* reset = settingsButton(QStringLiteral("&Zurücksetzen"), page, "header_color_reset_button");
    colorRow->addWidget(choose);
    colorRow->addWidget(reset);
    colorRow->addStretch(1);
    column.add(colorRow, 8, 18);
    connect(choose, &QPushButton::clicked, this, &DashboardSettingsDialog::choose_header_color);
    connect(reset, &QPushButton::clicked, this, &DashboardSettingsDialog::reset_header_color);

    column.title(QStringLiteral("Logo"), 11);
    QPushButton* logo = settingsButton(QString::fromUtf8("Eigenes &Logo auswählen"), page, "logo_button");
    column.add(logo, 8, 5);
    connect(logo, &QPushButton::clicked, this, &DashboardSettingsDialog::choose_logo);
    // Reads path and flag anew at each call, so it serves both the first text and the refresh
    // after loading. The connection below keeps its own copy, which outlives this method.
    const auto currentLogoText = [this] {
        return logoText(get_logo_path(m_config.config_data()), m_parts.header.customLogoUnreadable());
    };
    m_logoLabel = column.hint(currentLogoText(), 10, 20, 550);
    m_logoLabel->setObjectName(QStringLiteral("logo_text"));
    // A chosen picture is read in the background; whether it could be read is known afterwards.
    connect(&m_parts.header, &HeaderBar::logoLoaded, m_logoLabel,
            [this, currentLogoText] { m_logoLabel->setText(currentLogoText()); });

    // The shortcut is E because Alt+B already belongs to the "Backup" tab.
    auto* notices = new QCheckBox(QStringLiteral("B&enachrichtigungen anzeigen"), page);
    notices->setObjectName(QStringLiteral("desktop_notices_check"));
    // Comes before the connection, otherwise building the page could already save the setting.
    notices->setChecked(desktopNoticesEnabled(m_config.config_data()));
    column.add(notices, 0, 10);
    connect(notices, &QCheckBox::toggled, this, [this](bool on) { m_config.setDesktopNoticesEnabled(on); });
    column.finish();
    return page;
}

// Asks for the city at each call, so a second call after a change of location gives the new text.
// The callback must be set: calling an empty std::function throws, and the constructor already
// gets here through createGeneralPage.
QString DashboardSettingsDialog::get_location_settings_text() const {
    return locationSettingsText(settingsSection(m_config.config_data()), m_parts.currentCity());
}

void DashboardSettingsDialog::save_dashboard_name() {
    const QString name = dashboardNameToStore(m_nameEdit->text());
    // Only a blank field is filled with the name that was stored in its place. Any other input
    // stays as typed, even if dashboardNameToStore returned a different form of it.
    if (m_nameEdit->text().trimmed().isEmpty())
        m_nameEdit->setText(name);
    m_config.setDashboardName(name);
}

// Counts on the signal being handled before emit returns. With a queued connection the label would
// be set from the old location and would not be refreshed here again.
void DashboardSettingsDialog::change_location() {
    // The location dialog is modal in its own right: while it is shown it takes the input from
    // this dialog, which gets it back when the location dialog closes.
    emit locationChangeRequested();
    raise();
    activateWindow();
    m_locationLabel->setText(get_location_settings_text());
}

void DashboardSettingsDialog::choose_header_color() {
    const auto color = m_prompts.chooseColor(this, QColor(get_header_color(m_config.config_data())),
                                             QStringLiteral("Header-Farbe"));
    // No choice, or an invalid colour, leaves the stored one untouched.
    if (!color || !color->isValid())
        return;
    // HexRgb gives the form #rrggbb, such as #ff0000 for pure red; an alpha value is dropped.
    m_config.setHeaderColor(color->name(QColor::HexRgb));
}

// The default goes through the same setter as a chosen colour, so both take effect the same way.
void DashboardSettingsDialog::reset_header_color() {
    m_config.setHeaderColor(DEFAULT_HEADER_COLOR);
}

void DashboardSettingsDialog::choose_logo() {
    const QString path = m_prompts.openFileName(
        this, QString::fromUtf8("Eigenes Logo auswählen"), QString(),
        QStringLiteral("Bilddateien (*.png *.jpg *.jpeg *.gif *.bmp);;Alle Dateien (*.*)"));
    // An empty path means that no file was chosen; the present logo stays.
    if (path.isEmpty())
        return;
    // Shown before the path is stored, since storing it starts the loading. Set afterwards, it
    // could overwrite the note about an unreadable picture that logoLoaded had already put there.
    m_logoLabel->setText(path);
    // The header loads the new picture when the change arrives.
    m_config.setLogoPath(path);
}

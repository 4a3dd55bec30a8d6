// SPDX-License-Identifier: MIT
// Page "Karteireiter": the tab opened at start and the list of tabs with its operations.
#include "app/config_document.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/settings_rules.h"
#include "core/tab_rules.h"
#include "dialogs/dashboard_settings_dialog.h"
#include "dialogs/settings_page_layout.h"
#include "ui/prompts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRadioButton>

// Builds the page that picks the start tab and manages the link tabs, and carries out the
// operations on it. The configuration holds the tabs; the combo box and the list are copies that
// refresh_tab_list fills again after adding, renaming and deleting. Colours, new tabs and the
// start choice go straight to m_config, while renaming and deleting leave as signals for a
// receiver to carry out. The start choice lives in m_startMode and the combo's text, and both are
// stored together. The page must be built before the other methods run, since they use its
// widgets.
QWidget* DashboardSettingsDialog::createTabsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tabs_page"));
    SettingsColumn column(page, 12);
    const Json& settings = settingsSection(m_config.config_data());

    column.title(QStringLiteral("Startverhalten"), 12, 0, 8);
    m_lastRadio = new QRadioButton(QString::fromUtf8("&Letzten aktiven Reiter wieder öffnen"), page);
    m_lastRadio->setObjectName(QStringLiteral("start_last_radio"));
    column.add(m_lastRadio);
    auto* fixedRow = new QHBoxLayout;
    fixedRow->setSpacing(8);
    m_fixedRadio = new QRadioButton(QString::fromUtf8("Bestimmten &Reiter öffnen:"), page);
    m_fixedRadio->setObjectName(QStringLiteral("start_fixed_radio"));
    m_startTabCombo = new QComboBox(page);
    m_startTabCombo->setObjectName(QStringLiteral("start_tab_combo"));
    // The radio button beside it is its caption, and no label can name it.
    m_startTabCombo->setAccessibleName(QString::fromUtf8("Reiter beim Start"));
    m_startTabCombo->setEditable(false);
    m_startTabCombo->setMinimumContentsLength(22);
    m_startTabCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fixedRow->addWidget(m_fixedRadio);
    fixedRow->addWidget(m_startTabCombo);
    fixedRow->addStretch(1);
    column.add(fixedRow, 5, 16);

    // The group is exclusive, so checking one button unchecks the other; setStartMode relies on
    // that and only ever checks one.
    auto* modes = new QButtonGroup(page);
    modes->addButton(m_lastRadio);
    modes->addButton(m_fixedRadio);
    // Showing the stored mode saves nothing: setChecked does not emit clicked, which is the signal
    // the two buttons save on.
    setStartMode(startModeShown(settings));
    connect(m_lastRadio, &QRadioButton::clicked, this, [this] {
        m_startMode = QStringLiteral("last");
        save_startup_tab_settings();
    });
    connect(m_fixedRadio, &QRadioButton::clicked, this, [this] {
        // The mode has to be set before the call, because the save reads m_startMode and not the
        // radio buttons.
        m_startMode = QStringLiteral("fixed");
        save_startup_tab_settings();
    });
    // Only a choice by the user saves; the refill below decides itself when to save.
    connect(m_startTabCombo, &QComboBox::activated, this,
            &DashboardSettingsDialog::save_startup_tab_settings);

    column.separator(0, 14);
    QLabel* listCaption = column.title(QStringLiteral("Karteireiter &verwalten"), 12, 0, 8);
    m_tabList = new QListWidget(page);
    m_tabList->setObjectName(QStringLiteral("tab_list"));
    listCaption->setBuddy(m_tabList);
    // A list is not read by the caption that points at it.
    m_tabList->setAccessibleName(QStringLiteral("Karteireiter"));
    m_tabList->setFont(uiFont(10));
    m_tabList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Room for about five lines of text, measured in the list's own font, so the font must be set
    // before this.
    m_tabList->setMinimumHeight(m_tabList->fontMetrics().height() * 5);
    column.add(m_tabList, 0, 0, true, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    QPushButton* color = settingsButton(QString::fromUtf8("&Farbe ändern"), page, "tab_color_button");
    QPushButton* rename = settingsButton(QStringLiteral("&Umbenennen"), page, "tab_rename_button");
    QPushButton* remove = settingsButton(QString::fromUtf8("Lösc&hen"), page, "tab_delete_button");
    QPushButton* add = settingsButton(QStringLiteral("+ Neu&er Reiter"), page, "tab_add_button");
    buttons->addWidget(color);
    buttons->addSpacing(6);
    buttons->addWidget(rename);
    buttons->addSpacing(6);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(add);
    column.add(buttons, 10, 0);
    connect(color, &QPushButton::clicked, this, &DashboardSettingsDialog::change_tab_color);
    connect(rename, &QPushButton::clicked, this, &DashboardSettingsDialog::rename_selected);
    connect(remove, &QPushButton::clicked, this, &DashboardSettingsDialog::delete_selected);
    connect(add, &QPushButton::clicked, this, &DashboardSettingsDialog::add_new_tab);

    // The combo must be filled before refresh_tab_list runs. That method looks up the combo's
    // current text among the available tabs; with an empty combo it would take the tab for a
    // vanished one and save while the page is still being built.
    const QStringList available = availableStartTabs(m_config.config_data(), m_parts.webcamTabShown);
    m_startTabCombo->addItems(available);
    m_startTabCombo->setCurrentIndex(available.indexOf(startTabShown(settings, available)));
    refresh_tab_list();
    return page;
}

// Any mode other than "fixed" checks the button for the last active tab, but m_startMode keeps the
// text exactly as given, and startModeToStore later gets that text.
void DashboardSettingsDialog::setStartMode(const QString& mode) {
    m_startMode = mode;
    (mode == QLatin1String("fixed") ? m_fixedRadio : m_lastRadio)->setChecked(true);
}

// The tab in the combo is passed on in mode "last" too, so the configuration gets both values
// whichever button is checked.
void DashboardSettingsDialog::save_startup_tab_settings() {
    m_config.setStartupTab(startModeToStore(m_startMode), safe_string(m_startTabCombo->currentText()));
}

void DashboardSettingsDialog::refresh_tab_list() {
    const QStringList available = availableStartTabs(m_config.config_data(), m_parts.webcamTabShown);
    // Taken before clear(), which empties the current text. The tab is found again by name, not by
    // position: with A, B, C and B shown, deleting A leaves B, C, so B moves from index 1 to 0,
    // stays shown and nothing is saved.
    const QString current = m_startTabCombo->currentText();
    m_startTabCombo->clear();
    m_startTabCombo->addItems(available);
    const int index = available.indexOf(current);
    if (index >= 0) {
        m_startTabCombo->setCurrentIndex(index);
    } else if (!available.isEmpty()) {
        // The shown tab is gone. A rename has carried the stored start tab over to the new name,
        // a deletion has moved it to the first tab: follow it, else take the first.
        m_startTabCombo->setCurrentIndex(
            available.indexOf(startTabShown(settingsSection(m_config.config_data()), available)));
        // Comes after the new index is set, because the save reads the combo's text. With no tab
        // available at all, the combo stays empty and nothing is saved.
        save_startup_tab_settings();
    }

    // The selection goes with the old rows, so get_selected_tab returns nullopt until the user
    // picks a row again.
    m_tabList->clear();
    m_tabList->addItems(linkTabNames(m_config.config_data()));
}

// The list allows a single selection, so the first selected row is the only one. Its text is the
// tab's name, which the operations use to identify the tab.
std::optional<QString> DashboardSettingsDialog::get_selected_tab() const {
    const QList<QListWidgetItem*> selected = m_tabList->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first()->text();
}

void DashboardSettingsDialog::change_tab_color() {
    const std::optional<QString> name = get_selected_tab();
    // The list is a copy, so a row may name a tab the configuration no longer has; such a row is
    // ignored.
    if (!name || !linkTabNames(m_config.config_data()).contains(*name))
        return;
    const auto color = m_prompts.chooseColor(this, QColor(m_config.tabColor(*name)),
                                             QString::fromUtf8("Farbe für „%1“").arg(*name));
    if (!color || !color->isValid())
        return;
    // Stored as "#rrggbb", so pure red becomes "#ff0000" and any transparency is dropped. The list
    // shows names only and needs no refresh.
    m_config.setTabColor(*name, color->name(QColor::HexRgb));
}

void DashboardSettingsDialog::rename_selected() {
    const std::optional<QString> name = get_selected_tab();
    if (!name)
        return;
    // The refresh below shows the new name only if the receiver has finished when emit returns, as
    // with a direct connection. A queued one would run after the list had been filled with the old
    // names.
    emit tabRenameRequested(*name);
    refresh_tab_list();
}

// Works like rename_selected, with the same need for a direct connection. If the deleted tab was
// the one shown in the combo, the refresh also chooses and saves another start tab.
void DashboardSettingsDialog::delete_selected() {
    const std::optional<QString> name = get_selected_tab();
    if (!name)
        return;
    emit tabDeleteRequested(*name);
    refresh_tab_list();
}

void DashboardSettingsDialog::add_new_tab() {
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    Prompts& prompts = m_prompts;
    const QString title = QStringLiteral("Neuer Karteireiter");
    const auto typed =
        prompts.askText(this, title, QStringLiteral("Name des neuen Karteireiters:"), QString());
    if (!typed)
        return;
    // The cleaned name is the one that is checked, shown in the colour prompt and stored, so the
    // checks hold for what ends up in the configuration.
    const QString name = safe_string(*typed);
    if (name.isEmpty()) {
        prompts.warning(this, title, QStringLiteral("Bitte einen Namen eingeben."));
        return;
    }
    // Names must be unique, because colour, renaming and deleting find a tab by its name alone.
    // Checking here also spares the user the colour question for a name that is refused.
    if (tabNameTaken(m_config.config_data(), name)) {
        prompts.warning(this, title, QStringLiteral("Ein Karteireiter mit diesem Namen existiert bereits."));
        return;
    }
    const QString proposed = suggestedNewTabColor(m_config.config_data());
    const auto chosen = prompts.chooseColor(this, QColor(proposed), QString::fromUtf8("Farbe für ") + name);
    // Cancelling the colour prompt does not cancel the new tab; it is added with the proposed
    // colour. Only cancelling the name prompt, or a refused name, ends without a tab.
    const QString color = chosen && chosen->isValid() ? chosen->name(QColor::HexRgb) : proposed;
    // The tab bar is built again with the new tab shown when the change arrives.
    m_config.addTab(name, color);
    refresh_tab_list();
}

// SPDX-License-Identifier: MIT
#include "app/tab_strip.h"
#include "app/config_document.h"
#include "app/tab_button.h"
#include "app/tab_row_scroller.h"
#include "core/console_log.h"
#include "core/constants.h"
#include "core/helpers.h"
#include "core/settings_rules.h"
#include "core/shown_text.h"
#include "core/tab_rules.h"
#include "dialogs/new_tab_dialog.h"
#include "ui/clickable_label.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>

namespace {

TabButton::Look buttonLook(const QString& color, int border, int padX, int padY) {
    // The values are positional and must follow the field order of Look: background, text, border,
    // padX, padY.
    return {QColor(color), Qt::white, border, padX, padY};
}

TabButton::Look plusLook(const char* background) {
    // Border and padding are the same for both backgrounds, so hovering over the plus button
    // changes its colour but not its size.
    return {QColor(background), QColor("#334155"), 0, 13, 6};
}

// Asked of the pointer's real position: enter and leave events may be lost while a popup holds
// the pointer or a modal window is open, and a hover look built on them would stay behind.
bool pointerRestsOn(QWidget* widget) {
    // With a popup or modal window open the answer is no, even if the pointer lies over the
    // widget.
    if (!widget || !widget->isVisible() || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget())
        return false;
    // Only the topmost widget under the pointer counts; one that is covered there by another
    // widget is not rested on.
    return QApplication::widgetAt(QCursor::pos()) == widget;
}

} // namespace

TabStrip::TabStrip(QWidget* container, QBoxLayout* column, ConfigDocument& config, Prompts& prompts,
                   QWidget* root, QObject* parent)
    : QObject(parent), m_config(config), m_prompts(prompts), m_root(root) {
    m_tabBarFrame = new QFrame(container);
    m_tabBarFrame->setObjectName(QStringLiteral("tabbar_frame"));
    // The Window colour of the palette set below is painted only with auto-fill on.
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
    QPalette white = container->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_tabPages->setPalette(white);
    // The stretch of 1 gives the pages all the height left over by the bar, which is fixed at 45.
    column->addWidget(m_tabPages, 1);
}

void TabStrip::followConfigChanges() {
    // The new tab's name is passed on, so a tab just added also becomes the active one.
    connect(&m_config, &ConfigDocument::tabAdded, this,
            [this](const QString& name) { rebuild_all_tabs(name); });
    connect(&m_config, &ConfigDocument::tabRenamed, this, [this](const QString& from, const QString& to) {
        // m_activeTab still holds the old name here, since the rebuild that replaces it has not
        // run. With no active tab an empty name goes in, and the startup choice stands.
        const bool wasActive = m_activeTab && *m_activeTab == from;
        rebuild_all_tabs(wasActive ? to : m_activeTab.value_or(QString()));
    });
    connect(&m_config, &ConfigDocument::tabDeleted, this,
            [this](const QString& name, const QString& fallback) {
                // The fallback is used only if the deleted tab was the active one: deleting B
                // while A is active selects A again.
                const bool wasActive = m_activeTab && *m_activeTab == name;
                rebuild_all_tabs(wasActive ? fallback : m_activeTab.value_or(QString()));
            });
    connect(&m_config, &ConfigDocument::changed, this, [this](ConfigSection section) {
        // New colours need no new widgets, so the buttons are only restyled. A replaced document
        // rebuilds everything without a name, which leaves the choice to the startup rule.
        if (section == ConfigSection::TabColors)
            update_tab_button_styles();
        else if (section == ConfigSection::Document)
            rebuild_all_tabs();
    });
}

// Clears only the bookkeeping, not the widgets or the layout; on a bar already built, go through
// rebuild_all_tabs, which discards those first. The receivers of linkTabDue and webcamTabDue must
// call addPage before the emit returns, because the plus button and the startup choice below rely
// on the finished m_tabOrder.
void TabStrip::build_dashboard_tabs() {
    m_tabOrder.clear();
    m_tabFrames.clear();
    m_tabButtons.clear();
    const Json tabs = m_config.config_data().value("tabs", Json::object());
    for (const auto& [name, entries] : tabs.items())
        emit linkTabDue(QString::fromStdString(name), entries);
    emit webcamTabDue();
    create_plus_button();

    if ((!m_activeTab || !m_tabFrames.contains(*m_activeTab)) && !m_tabOrder.isEmpty()) {
        const QString startup = chooseStartupTab(settingsSection(m_config.config_data()), m_tabOrder);
        // Saving is off: a tab picked by the startup rule is not written back as the last active
        // one.
        select_tab(startup, false);
    }
    // Without an active tab the null pointer makes the scroller forget the button it kept in view
    // before.
    m_tabRowScroller->ensureVisible(m_activeTab ? m_tabButtons.value(*m_activeTab) : nullptr);
    // Styled once: the buttons paint their own look, so nothing of a later theming or layout
    // pass can change it.
    update_tab_button_styles();
}

void TabStrip::addPage(const QString& key, QWidget* page) {
    // The key must be in m_tabOrder before the button is made, which takes its shortcut hint from
    // the position: index 0 gives Strg+1, index 8 gives Strg+9, index 9 none.
    m_tabOrder << key;
    m_tabFrames.insert(key, page);
    create_tab_button(key, key);
}

void TabStrip::setPage(const QString& key, QWidget* page) {
    // Only the page entry is replaced; the key's place in the order and its button stay, and the
    // previous page is not deleted here.
    m_tabFrames.insert(key, page);
}

QString TabStrip::get_tab_color(const QString& tab_key) {
    return m_config.tabColor(tab_key);
}

void TabStrip::create_tab_button(const QString& tab_key, const QString& display_text) {
    auto* button = new TabButton(textAsShown(display_text), m_tabRow);
    button->setObjectName(QStringLiteral("tab_button"));
    button->setProperty("tabKey", tab_key);
    QFont font(QStringLiteral("Segoe UI"), 10);
    font.setBold(true);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    // Tab names are typed by the user; as plain text a name like <b>x</b> shows its characters
    // instead of being read as markup.
    button->setTextFormat(Qt::PlainText);
    // Read without the camera the webcam tab is decorated with.
    button->setAccessibleName(tab_key == WEBCAM_TAB_KEY ? button->text().section(QLatin1Char(' '), 1)
                                                        : button->text());
    // The cast relies on TabRowScroller giving the row a QHBoxLayout; another layout type there
    // would break it unnoticed.
    auto* row = static_cast<QHBoxLayout*>(m_tabRow->layout());
    row->addWidget(button);
    row->addSpacing(2);
    m_tabButtons.insert(tab_key, button);
    // Strg+1 to Strg+9 reach the first nine tabs.
    if (const qsizetype position = m_tabOrder.indexOf(tab_key); position >= 0 && position < 9)
        button->setToolTip(QStringLiteral("Strg+%1").arg(position + 1));
    // The handlers keep the key, not a position or a button, and look the rest up when they run.
    connect(button, &ClickableLabel::clicked, this, [this, tab_key] { select_tab(tab_key); });
    connect(button, &ClickableLabel::hovered, this,
            [this, tab_key](bool entering) { tab_hover(tab_key, entering); });
    // ←/→ stop at the first and last tab; the focus goes with the selection.
    connect(button, &TabButton::stepRequested, this, [this, tab_key](int step) {
        // Looked up at the moment of the key press. With three tabs, a step of +1 from index 2
        // gives 3, which equals the size, so nothing happens; -1 from index 0 is stopped likewise.
        const qsizetype here = m_tabOrder.indexOf(tab_key);
        const qsizetype next = here + step;
        if (here < 0 || next < 0 || next >= m_tabOrder.size())
            return;
        const QString key = m_tabOrder.at(next);
        // Selected first, so the target's button is looked up only after the handlers of the
        // switch have run. The Tab reason marks the focus as coming from the keyboard.
        select_tab(key);
        if (TabButton* target = m_tabButtons.value(key))
            target->setFocus(Qt::TabFocusReason);
    });
    if (tab_key != WEBCAM_TAB_KEY) {
        connect(button, &ClickableLabel::rightClicked, this,
                [this, tab_key](const QPoint& pos) { show_tab_context_menu(pos, tab_key); });
    }
    restyle_tab_button(tab_key, false);
}

// Must run after the tab buttons are in the row: it appends itself at the end, and a tab button
// added later would stand to its right.
void TabStrip::create_plus_button() {
    QFont font(QStringLiteral("Segoe UI Symbol"), 17);
    font.setBold(true);
    // The full-width plus where the font has it; the plain plus instead of an empty box elsewhere.
    const QString plus =
        QFontMetrics(font).inFontUcs4(0xFF0B) ? QString::fromUtf8("＋") : QStringLiteral("+");
    m_plusButton = new TabButton(plus, m_tabRow, TabButton::Kind::Button);
    m_plusButton->setObjectName(QStringLiteral("plus_button"));
    m_plusButton->setFont(font);
    m_plusButton->setCursor(Qt::PointingHandCursor);
    m_plusButton->setLook(plusLook("#DDE3EA"));
    m_plusButton->setToolTip(QStringLiteral("Neuer Karteireiter (Strg+T)"));
    m_plusButton->setAccessibleName(QStringLiteral("Neuer Reiter"));
    auto* row = static_cast<QHBoxLayout*>(m_tabRow->layout());
    row->addSpacing(5);
    row->addWidget(m_plusButton);
    connect(m_plusButton, &ClickableLabel::clicked, this, &TabStrip::add_tab);
    connect(m_plusButton, &ClickableLabel::hovered, this,
            [this](bool entering) { m_plusButton->setLook(plusLook(entering ? "#CBD5E1" : "#DDE3EA")); });
}

void TabStrip::restyle_tab_button(const QString& key, bool hovered) {
    TabButton* button = m_tabButtons.value(key);
    if (!button)
        return;
    const QString color = get_tab_color(key);
    const bool active = m_activeTab && *m_activeTab == key;
    button->setSelected(active);
    // Border and padding balance each other: the active look adds up to 3 + 16 = 19 across and 3 +
    // 7 = 10 down, the hovered one to 1 + 18 = 19 and 1 + 9 = 10, the resting one to 18 and 9.
    // Change one number only with its partner, or buttons will jump in size when selected.
    button->setLook(active ? buttonLook(color, 3, 16, 7) : buttonLook(color, hovered ? 1 : 0, 18, 9));
}

void TabStrip::tab_hover(const QString& key, bool entering) {
    // The active tab has no hover look, so entering or leaving it needs no restyling.
    if (!m_tabButtons.contains(key) || (m_activeTab && *m_activeTab == key))
        return;
    restyle_tab_button(key, entering);
}

void TabStrip::update_tab_button_styles() {
    // The buttons in their places first: the hover look asks what is under the pointer.
    m_tabRowScroller->relayout();
    // The hash gives the buttons in no fixed order, which does not matter here because each is
    // styled by itself.
    for (auto it = m_tabButtons.constBegin(); it != m_tabButtons.constEnd(); ++it) {
        restyle_tab_button(it.key(), pointerRestsOn(it.value()));
        emit tabRestyled(it.key());
    }
    // The looks may have changed button widths, so the row is measured once more.
    m_tabRowScroller->relayout();
}

void TabStrip::select_tab(const QString& tab_key, bool save_as_last) {
    // An unknown key ends here, before any signal is sent or the active tab changes.
    if (!m_tabFrames.contains(tab_key))
        return;
    emit tabShowing(tab_key);
    m_activeTab = tab_key;
    if (save_as_last) {
        // Reported both ways; the switch goes on.
        if (QString failure; !m_config.setLastActiveTab(tab_key, &failure)) {
            consoleLine(QStringLiteral("Letzten aktiven Reiter speichern"), failure);
            m_config.showSaveFailure(failure);
        }
    }
    // Read only after tabShowing: a receiver may have swapped the page through setPage, and a
    // pointer fetched earlier would be the old one.
    QWidget* page = m_tabFrames.value(tab_key);
    m_tabPages->setCurrentWidget(page);
    emit tabShown(tab_key);
    update_tab_button_styles();
    // Comes after the restyling, so that the scroll position is worked out from the button's final
    // width.
    m_tabRowScroller->ensureVisible(m_tabButtons.value(tab_key));
}

void TabStrip::show_tab_context_menu(const QPoint& globalPos, const QString& tab_key) {
    if (tab_key == WEBCAM_TAB_KEY || !linkTabNames(m_config.config_data()).contains(tab_key))
        return;
    QMenu menu(m_root);
    menu.setObjectName(QStringLiteral("tab_context_menu"));
    menu.addAction(QStringLiteral("Umbenennen"), this, [this, tab_key] { rename_tab_from_context(tab_key); });
    menu.addAction(QString::fromUtf8("Farbe ändern"), this,
                   [this, tab_key] { change_tab_color_from_context(tab_key); });
    menu.addSeparator();
    menu.addAction(QString::fromUtf8("Löschen"), this, [this, tab_key] { delete_tab_from_context(tab_key); });
    // Returns only once the menu is closed, and the chosen action runs within this call. The row
    // may have been rebuilt by then, so no button pointer from before may be used below.
    menu.exec(globalPos);
    // Whatever the chosen item did, the hover look follows where the pointer is now.
    update_tab_button_styles();
}

void TabStrip::rename_tab_from_context(const QString& old_name) {
    // Checked again although the menu did so, since this method is public and can be called with
    // any name.
    if (!linkTabNames(m_config.config_data()).contains(old_name))
        return;
    const auto answer = m_prompts.askText(m_root, QStringLiteral("Karteireiter umbenennen"),
                                          QStringLiteral("Neuer Name:"), old_name);
    // No answer means cancelled and ends silently, whereas an empty name gets a warning below.
    if (!answer)
        return;
    const QString new_name = safe_string(*answer);
    if (new_name.isEmpty()) {
        m_prompts.warning(m_root, QStringLiteral("Karteireiter"),
                          QStringLiteral("Der Name darf nicht leer sein."));
        return;
    }
    // Stands before the check for taken names, so that confirming the unchanged name does not
    // raise the warning about an existing tab.
    if (new_name == old_name)
        return;
    if (tabNameTaken(m_config.config_data(), new_name)) {
        m_prompts.warning(m_root, QStringLiteral("Karteireiter"),
                          QStringLiteral("Ein Karteireiter mit diesem Namen existiert bereits."));
        return;
    }
    // The tab bar is built again when the change arrives (followConfigChanges).
    m_config.renameTab(old_name, new_name);
}

void TabStrip::change_tab_color_from_context(const QString& tab_name) {
    if (!linkTabNames(m_config.config_data()).contains(tab_name))
        return;
    const auto color = m_prompts.chooseColor(m_root, QColor(get_tab_color(tab_name)),
                                             QStringLiteral("Farbe für ") + tab_name);
    if (!color || !color->isValid())
        return;
    // Stored as #rrggbb, for example #2563eb; a transparency in the chosen colour is dropped.
    m_config.setTabColor(tab_name, color->name(QColor::HexRgb));
}

void TabStrip::delete_tab_from_context(const QString& tab_name) {
    const QStringList names = linkTabNames(m_config.config_data());
    if (!names.contains(tab_name))
        return;
    // Refused before the question is asked, so a deletion starts with at least two names in the
    // list.
    if (names.size() == 1) {
        m_prompts.warning(
            m_root, QString::fromUtf8("Karteireiter löschen"),
            QString::fromUtf8("Der letzte verbleibende Karteireiter kann nicht gelöscht werden."));
        return;
    }
    const QString question =
        QString::fromUtf8("Karteireiter „%1“ wirklich löschen?\n\nAlle Verknüpfungen in diesem Reiter werden "
                          "aus dem Dashboard entfernt.")
            .arg(tab_name);
    if (!m_prompts.askYesNo(m_root, QString::fromUtf8("Karteireiter löschen"), question))
        return;
    m_config.deleteTab(tab_name);
}

void TabStrip::rebuild_all_tabs(const QString& select) {
    // deleteLater: the rebuild may run from inside a handler of one of these widgets.
    const auto discard = [](QWidget* widget) {
        if (!widget)
            return;
        // Detached at once, so the old widget is out of the stack and the row before the new ones
        // go in, while its deletion waits for the event loop.
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    };
    for (QWidget* page : std::as_const(m_tabFrames))
        discard(page);
    for (TabButton* button : std::as_const(m_tabButtons))
        discard(button);
    discard(m_plusButton);
    m_plusButton = nullptr;
    // Spacers of the old row go with the layout items.
    QLayout* row = m_tabRow->layout();
    // takeAt hands the item over to the caller, so it must be deleted here. Index 0 is taken until
    // the layout is empty, as the rest moves up each time.
    while (QLayoutItem* item = row->takeAt(0))
        delete item;
    m_tabFrames.clear();
    m_tabButtons.clear();
    m_tabOrder.clear();
    // Must be empty before the build: if the key stayed and a tab of that name came back, the
    // startup branch would be skipped and no new page would be brought to the front.
    m_activeTab.reset();
    build_dashboard_tabs();
    // The build has already selected the startup tab, so this is a second switch, and this one is
    // saved. A name without a page leaves the startup tab active.
    if (!select.isEmpty() && m_tabFrames.contains(select))
        select_tab(select, true);
}

void TabStrip::add_tab() {
    const QString suggested = suggestedNewTabColor(m_config.config_data());
    NewTabDialog dialog(m_root, suggested, m_prompts);
    const auto result = dialog.run();
    if (!result)
        return;
    if (tabNameTaken(m_config.config_data(), result->name)) {
        m_prompts.warning(m_root, QStringLiteral("Neuer Karteireiter"),
                          QStringLiteral("Ein Karteireiter mit diesem Namen existiert bereits."));
        return;
    }
    // No button is made here; the tab appears, already selected, when tabAdded arrives, which
    // needs followConfigChanges to have been called.
    m_config.addTab(result->name, result->color);
}

// SPDX-License-Identifier: MIT
#include "app/keyboard_shortcuts.h"

#include "app/dashboard_app.h"
#include "app/entry_drops.h"
#include "app/header_bar.h"
#include "app/quick_find.h"
#include "core/constants.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

namespace {

// Where "/" is a character the user types, not the search key.
bool takesText(const QWidget* widget) {
    if (!widget)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return false;
}

} // namespace

KeyboardShortcuts::KeyboardShortcuts(DashboardApp& app, QWidget* root)
    : QObject(root), m_app(app), m_root(root) {
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_app.quickFind().open(); });
    for (int n = 1; n <= 9; ++n)
        add(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + n)), [this, n] { selectNth(n); });
    add(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { selectNeighbour(-1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { selectNeighbour(1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_T), [this] { m_app.add_tab(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_N), &KeyboardShortcuts::newEntry);
    add(QKeySequence(Qt::CTRL | Qt::Key_O), &KeyboardShortcuts::chooseFiles);
    add(QKeySequence(Qt::CTRL | Qt::Key_E), &KeyboardShortcuts::openNote);
    add(QKeySequence(Qt::Key_F5), [this] { emit m_app.header().refreshRequested(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { emit m_app.header().settingsRequested(); });
    // "/" is no shortcut: text fields must keep it. It is caught before the focused widget sees it.
    qApp->installEventFilter(this);
}

template <typename F> void KeyboardShortcuts::add(const QKeySequence& keys, F action) {
    auto* shortcut = new QShortcut(keys, m_root);
    shortcut->setContext(Qt::WindowShortcut);
    // Held keys do not repeat an action that opens a dialog or saves.
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, action);
}

void KeyboardShortcuts::add(const QKeySequence& keys, void (KeyboardShortcuts::*action)()) {
    add(keys, [this, action] { (this->*action)(); });
}

bool KeyboardShortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != m_root)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text() != QLatin1String("/") || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (takesText(QApplication::focusWidget()) || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    m_app.quickFind().open();
    return true;
}

void KeyboardShortcuts::selectNth(int n) {
    if (n >= 1 && n <= m_app.tab_order.size())
        m_app.select_tab(m_app.tab_order.at(n - 1));
}

void KeyboardShortcuts::selectNeighbour(int delta) {
    const int count = static_cast<int>(m_app.tab_order.size());
    if (count == 0)
        return;
    const int current = m_app.active_tab ? static_cast<int>(m_app.tab_order.indexOf(*m_app.active_tab)) : -1;
    // Round the row, as the tab keys of a browser do.
    const int next = current < 0 ? 0 : ((current + delta) % count + count) % count;
    m_app.select_tab(m_app.tab_order.at(next));
}

QString KeyboardShortcuts::activeLinkTab() const {
    if (!m_app.active_tab || *m_app.active_tab == WEBCAM_TAB_KEY || !m_app.tabEntries(*m_app.active_tab))
        return {};
    return *m_app.active_tab;
}

void KeyboardShortcuts::newEntry() {
    if (m_app.active_tab && *m_app.active_tab == WEBCAM_TAB_KEY) {
        m_app.add_webcam();
        return;
    }
    if (const QString tab = activeLinkTab(); !tab.isEmpty())
        m_app.add_link(tab);
}

void KeyboardShortcuts::chooseFiles() {
    if (const QString tab = activeLinkTab(); !tab.isEmpty())
        m_app.drops().add_files_via_dialog(tab);
}

void KeyboardShortcuts::openNote() {
    if (const QString tab = activeLinkTab(); !tab.isEmpty())
        m_app.open_note_editor(tab);
}

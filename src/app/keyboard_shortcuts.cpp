// SPDX-License-Identifier: MIT
#include "app/keyboard_shortcuts.h"

#include "app/config_document.h"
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
    // Line edits and spin boxes count even when they are read-only; the multi-line editors below
    // count only while they can be edited.
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    // An editable combo box holds the focus itself, on behalf of its inner line edit, so the line
    // edit test above does not catch it.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return false;
}

} // namespace

// The root window owns this object; config is kept by reference and has to outlive it. Both
// functions in tabs are called without a check, so both must be set. They are asked at each key
// press, so nothing here needs telling when tabs are added, moved or closed.
KeyboardShortcuts::KeyboardShortcuts(QWidget* root, const ConfigDocument& config, Tabs tabs)
    : QObject(root), m_root(root), m_config(config), m_tabs(std::move(tabs)) {
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { emit quickFindRequested(); });
    // n is captured by value, so each shortcut keeps its own number: Ctrl+3 calls selectNth(3),
    // which asks for order.at(2).
    for (int n = 1; n <= 9; ++n)
        add(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + n)), [this, n] { selectNth(n); });
    add(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { selectNeighbour(-1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { selectNeighbour(1); });
    add(QKeySequence(Qt::CTRL | Qt::Key_T), [this] { emit newTabRequested(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_N), &KeyboardShortcuts::newEntry);
    add(QKeySequence(Qt::CTRL | Qt::Key_O), &KeyboardShortcuts::chooseFiles);
    add(QKeySequence(Qt::CTRL | Qt::Key_E), &KeyboardShortcuts::openNote);
    add(QKeySequence(Qt::Key_F5), [this] { emit refreshRequested(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { emit settingsRequested(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] {
        if (!takesText(QApplication::focusWidget()))
            emit undoRequested();
    });
    // "/" is no shortcut: text fields must keep it. It is caught before the focused widget sees it.
    qApp->installEventFilter(this);
}

// The shortcut belongs to the root window, while the connection ends with this object, so no
// action runs on a destroyed receiver.
template <typename F> void KeyboardShortcuts::add(const QKeySequence& keys, F action) {
    auto* shortcut = new QShortcut(keys, m_root);
    // Works whichever widget of the window has the focus, but not while another window, such as a
    // dialog, is the active one.
    shortcut->setContext(Qt::WindowShortcut);
    // Held keys do not repeat an action that opens a dialog or saves.
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, action);
}

// A member pointer picks this overload over the template; the lambda it passes on picks the
// template, so the call does not come back here.
void KeyboardShortcuts::add(const QKeySequence& keys, void (KeyboardShortcuts::*action)()) {
    add(keys, [this, action] { (this->*action)(); });
}

// Installed on the application, this sees the events of all its widgets, so the cheap tests come
// first and whatever is not a plain "/" passes on untouched.
bool KeyboardShortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != m_root)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Compares the typed text, not the key code, because the slash sits elsewhere on other
    // layouts. On a German keyboard it is Shift+7, which is why Shift is allowed here while Ctrl
    // and Alt are not.
    if (key->text() != QLatin1String("/") || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (takesText(QApplication::focusWidget()) || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget())
        return false;
    emit quickFindRequested();
    // True ends the event here, so the focused widget does not get the slash as well.
    return true;
}

void KeyboardShortcuts::selectNth(int n) {
    const QStringList order = m_tabs.order();
    if (n >= 1 && n <= order.size())
        emit tabRequested(order.at(n - 1));
}

// Adding count before the second % is needed because % keeps the sign in C++. With 4 tabs, going
// back from 0 gives -1 % 4 = -1, then (-1 + 4) % 4 = 3, the last tab; going on from 3 gives 4 % 4
// = 0.
void KeyboardShortcuts::selectNeighbour(int delta) {
    const QStringList order = m_tabs.order();
    const int count = static_cast<int>(order.size());
    // The fallback to index 0 below needs at least one tab.
    if (count == 0)
        return;
    const std::optional<QString> active = m_tabs.active();
    // -1 stands both for no active tab and for one that is not in the row; either way both
    // directions lead to the first tab.
    const int current = active ? static_cast<int>(order.indexOf(*active)) : -1;
    // Round the row, as the tab keys of a browser do.
    const int next = current < 0 ? 0 : ((current + delta) % count + count) % count;
    emit tabRequested(order.at(next));
}

QString KeyboardShortcuts::activeLinkTab() const {
    const std::optional<QString> active = m_tabs.active();
    if (!active || *active == WEBCAM_TAB_KEY || !m_config.entries(*active))
        return {};
    return *active;
}

// The webcam tab has to be handled first: activeLinkTab returns an empty string for it, and the
// key would do nothing.
void KeyboardShortcuts::newEntry() {
    const std::optional<QString> active = m_tabs.active();
    if (active && *active == WEBCAM_TAB_KEY) {
        emit newWebcamRequested();
        return;
    }
    if (const QString tab = activeLinkTab(); !tab.isEmpty())
        emit newLinkRequested(tab);
}

void KeyboardShortcuts::chooseFiles() {
    if (const QString tab = activeLinkTab(); !tab.isEmpty())
        emit filesRequested(tab);
}

void KeyboardShortcuts::openNote() {
    if (const QString tab = activeLinkTab(); !tab.isEmpty())
        emit noteRequested(tab);
}

// SPDX-License-Identifier: MIT
#include "app/link_entry_accessible.h"

#include "app/link_entry_model.h"
#include "app/link_entry_view.h"

#include <QAccessible>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace {

// The buttons draw arrows; a screen reader says what they do.
QString spokenButton(const QString& id, const QString& text) {
    // Only the spoken text changes; any other button is read out with the text it shows.
    if (id == QLatin1String("up"))
        return QStringLiteral("Nach oben");
    if (id == QLatin1String("down"))
        return QStringLiteral("Nach unten");
    return text;
}

// What every painted part shares: the view it lives in, read afresh at every question.
class PaintedPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The part stands for a row number, not for a certain entry: when entries move, it answers for
    // whichever entry is now in that row.
    PaintedPart(LinkEntryView* view, int row) : m_view(view), m_row(row) {}

    // No QObject stands behind a painted part, so Qt cannot tie its lifetime to one. The owners
    // below register each part and delete it by its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return m_view && m_view->window() ? m_view->window()->windowHandle() : nullptr;
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The cast matters: with two base classes the action part has its own address, and a plain
    // this turned into void* would point at the wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // A screen reader may keep a part after the view is gone or the list has become shorter, so
    // the answers that need an entry check this first.
    bool rowExists() const { return m_view && m_view->entryModel() && m_row < m_view->count(); }
    // A place of the viewport on the screen.
    QRect onScreen(const QRect& inViewport) const {
        if (!m_view || inViewport.isEmpty())
            return {};
        return QRect(m_view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }
    bool inSight(const QRect& inViewport) const {
        return m_view && inViewport.intersects(m_view->viewport()->rect());
    }

    // Becomes null by itself when the view is destroyed; hence the null tests before each use.
    QPointer<LinkEntryView> m_view;
    int m_row;
};

// A button is known by its id, not by its position, and is looked up in the row's current buttons
// at each question. Once the row no longer offers that id, the name is empty and the button counts
// as invalid.
class EntryButtonAccessible : public PaintedPart {
public:
    EntryButtonAccessible(LinkEntryView* view, int row, QString id, QAccessibleInterface* item)
        : PaintedPart(view, row), m_id(std::move(id)), m_item(item) {}

    bool isValid() const override { return rowExists() && !text(QAccessible::Name).isEmpty(); }
    QAccessibleInterface* parent() const override { return m_item; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !m_view)
            return {};
        for (const auto& [id, shown] : m_view->rowButtons(m_row)) {
            if (id == m_id)
                return spokenButton(id, shown);
        }
        return {};
    }
    QRect rect() const override {
        if (!m_view)
            return {};
        // buttonRect is given the text as painted, not the spoken one from text(), so the lookup
        // is repeated here.
        for (const auto& [id, shown] : m_view->rowButtons(m_row)) {
            if (id == m_id)
                return onScreen(m_view->buttonRect(m_row, shown));
        }
        return {};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !isValid();
        // Goes by the whole entry, so a button counts as in sight as soon as part of its entry is.
        // isValid comes first because the second half uses m_view.
        state.offscreen = !isValid() || !inSight(m_view->entryRect(m_row));
        return state;
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && isValid())
            m_view->pressButton(m_row, m_id);
    }

private:
    QString m_id;
    // Not owned: the item deletes its buttons in its destructor, so it outlives them.
    QAccessibleInterface* m_item;
};

class EntryItemAccessible : public PaintedPart {
public:
    EntryItemAccessible(LinkEntryView* view, int row) : PaintedPart(view, row) {}
    // The buttons point back to this item and must not outlast it.
    ~EntryItemAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_buttons))
            QAccessible::deleteAccessibleInterface(id);
    }

    bool isValid() const override { return rowExists(); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_view.data());
    }
    int childCount() const override {
        return m_view ? static_cast<int>(m_view->rowButtons(m_row).size()) : 0;
    }
    // Makes a button's interface when it is first asked for and returns the same one for that id
    // from then on. indexOfChild compares pointers and relies on this.
    QAccessibleInterface* child(int index) const override {
        if (!m_view)
            return nullptr;
        const QList<QPair<QString, QString>> buttons = m_view->rowButtons(m_row);
        if (index < 0 || index >= buttons.size())
            return nullptr;
        const QString& id = buttons.at(index).first;
        auto found = m_buttons.constFind(id);
        if (found == m_buttons.constEnd()) {
            auto* button =
                new EntryButtonAccessible(m_view, m_row, id, const_cast<EntryItemAccessible*>(this));
            found = m_buttons.insert(id, QAccessible::registerAccessibleInterface(button));
        }
        return QAccessible::accessibleInterface(found.value());
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            // Both the point and rect() are in screen coordinates; a button that is no longer
            // there has an empty rectangle and is not hit.
            if (QAccessibleInterface* button = child(i); button && button->rect().contains(x, y))
                return button;
        }
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (!rowExists())
            return {};
        switch (t) {
        case QAccessible::Name:
            return m_view->entryModel()->row(m_row).name;
        case QAccessible::Description:
            return m_view->description(m_row);
        default:
            return {};
        }
    }
    QRect rect() const override { return rowExists() ? onScreen(m_view->entryRect(m_row)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!rowExists()) {
            state.invisible = true;
            return state;
        }
        state.focusable = true;
        state.selectable = true;
        // The view's focus row serves as the selection, so an entry stays selected when the
        // keyboard focus leaves the view but is no longer focused.
        const bool current = m_view->focusRow() == m_row;
        state.selected = current;
        state.focused = current && m_view->hasFocus();
        state.offscreen = !inSight(m_view->entryRect(m_row));
        return state;
    }
    // Pressing an entry opens it, as a double click or Return does.
    void doAction(const QString& action) override {
        if (action == pressAction() && rowExists())
            m_view->pressButton(m_row, QStringLiteral("open"));
    }

private:
    // Keyed by id, so a button keeps its interface when its position in the row changes. Ids that
    // vanish stay here until the item is deleted. Mutable because child() is const and fills it.
    mutable QHash<QString, QAccessible::Id> m_buttons;
};

// Qt offers each object's class name to the installed factories; null leaves the object to others.
// The string must match the class name, or the view silently falls back to Qt's general widget
// interface.
QAccessibleInterface* linkEntryFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("LinkEntryView") && object && object->isWidgetType())
        return new LinkEntryViewAccessible(static_cast<LinkEntryView*>(object));
    return nullptr;
}

} // namespace

LinkEntryViewAccessible::LinkEntryViewAccessible(LinkEntryView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

// Deleting an item also deletes its buttons, through its own destructor.
LinkEntryViewAccessible::~LinkEntryViewAccessible() {
    for (const QAccessible::Id id : std::as_const(m_items))
        QAccessible::deleteAccessibleInterface(id);
}

// The cast holds because the constructor takes nothing but a LinkEntryView.
LinkEntryView* LinkEntryViewAccessible::view() const {
    return static_cast<LinkEntryView*>(widget());
}

int LinkEntryViewAccessible::childCount() const {
    return view()->count();
}

// Rows get their interface on first request, so a long list costs nothing until it is read. It
// stays in m_items when the list shrinks and serves the same row number again when the list grows.
QAccessibleInterface* LinkEntryViewAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    auto found = m_items.constFind(index);
    if (found == m_items.constEnd())
        found = m_items.insert(
            index, QAccessible::registerAccessibleInterface(new EntryItemAccessible(view(), index)));
    return QAccessible::accessibleInterface(found.value());
}

// Searches only the items already made, since a child of this list can only have come from
// child(). If row 7 was made and the list now has 5 entries, the answer is -1.
int LinkEntryViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() < childCount() ? it.key() : -1;
    }
    return -1;
}

// Takes screen coordinates, while rowAt expects viewport ones. The result is the entry, even over
// a button; the entry's own childAt finds the button.
QAccessibleInterface* LinkEntryViewAccessible::childAt(int x, int y) const {
    const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const int row = view()->rowAt(inViewport);
    return row >= 0 ? child(row) : nullptr;
}

QAccessibleInterface* LinkEntryViewAccessible::focusChild() const {
    const int row = view()->focusRow();
    return view()->hasFocus() && row >= 0 ? child(row) : nullptr;
}

// A name set on the widget wins; the fallback keeps the list from being announced without one.
QString LinkEntryViewAccessible::text(QAccessible::Text t) const {
    const QString own = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && own.isEmpty())
        return QStringLiteral("Einträge");
    return own;
}

void installLinkEntryAccessibility() {
    // The static's initialiser runs once, so further calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(linkEntryFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

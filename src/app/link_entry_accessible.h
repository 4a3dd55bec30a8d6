// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class LinkEntryView;

// The entry list as assistive technology sees it: a list with one item per entry (its shown name,
// its kind and path as description, focused and selected with the keyboard's entry), and each
// row's buttons as push buttons inside their item. The entries are painted, not widgets: the items
// are read from the view whenever they are asked, so a re-drawn tab needs nothing renewed.
class LinkEntryViewAccessible : public QAccessibleWidget {
public:
    explicit LinkEntryViewAccessible(LinkEntryView* view);
    ~LinkEntryViewAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QString text(QAccessible::Text t) const override;

private:
    LinkEntryView* view() const;

    // One interface per row, made when first asked for; registered, so the toolkit may hand out ids.
    mutable QHash<int, QAccessible::Id> m_items;
};

// Installs the factory that gives every LinkEntryView its interface (once; later calls do nothing).
void installLinkEntryAccessibility();

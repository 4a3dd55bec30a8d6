// SPDX-License-Identifier: MIT
#include "app/tab_order_keeper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSet>
#include <QWidget>

namespace {

bool takesTab(const QWidget* widget) {
    // A widget with a focus proxy is left out: focus given to it lands on the proxy instead.
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

void collect(QWidget* parent, QList<QWidget*>& order) {
    for (QObject* object : parent->children()) {
        if (!object->isWidgetType())
            continue;
        auto* widget = static_cast<QWidget*>(object);
        // Windows of their own (the VPN window, dialogs) keep their own order.
        if (widget->isWindow())
            continue;
        // A widget goes in before its own children, so the list reads parent first, then depth by
        // depth in child order.
        if (takesTab(widget))
            order << widget;
        collect(widget, order);
    }
}

} // namespace

TabOrderKeeper::TabOrderKeeper(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {
    // A filter on the application sees the key presses of every widget, so eventFilter must sort
    // out those of other windows itself.
    qApp->installEventFilter(this);
}

QList<QWidget*> TabOrderKeeper::treeOrder(QWidget* window) {
    QList<QWidget*> order;
    collect(window, order);
    return order;
}

bool TabOrderKeeper::apply(QWidget* window) {
    const QList<QWidget*> order = treeOrder(window);
    // The chain as it is, restricted to the same widgets: most presses find nothing to change.
    const QSet<QWidget*> members(order.cbegin(), order.cend());
    QList<QWidget*> chained;
    chained.reserve(order.size());
    // The focus chain is a ring, so the walk ends when it comes back to the window.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (members.contains(w))
            chained << w;
    }
    if (chained == order)
        return false;
    // Linked pairwise from the front: for A, B, C first B after A, then C after B.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    return true;
}

bool TabOrderKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        static_cast<QWidget*>(watched)->window() == m_window)
        apply(m_window);
    // The press is never swallowed; Qt then moves the focus along the chain just put right.
    return false;
}

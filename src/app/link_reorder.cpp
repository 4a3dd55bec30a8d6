// SPDX-License-Identifier: MIT
#include "app/config_document.h"
#include "app/dashboard_app.h"
#include "app/icon_redraws.h"
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "core/console_log.h"
#include "core/constants.h"
#include "core/entry_rules.h"
#include "core/link_reorder_rules.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cstdio>

namespace {

// Sends wheel events anywhere over the active link tab's page to its entry area.
class LinkWheelRouter : public QObject {
public:
    explicit LinkWheelRouter(DashboardApp* app) : QObject(app), m_app(app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        // Only wheel events of the main window itself: a dialog, a menu or a combo box popup over
        // the page scrolls itself, and nothing behind a modal window moves.
        if (static_cast<QWidget*>(watched)->window() != m_app->root || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget())
            return false;
        // Consumed here, the event does not travel on to the parents of the widget under the pointer.
        auto* wheel = static_cast<QWheelEvent*>(event);
        return m_app->scroll_active_link_tab(wheel->globalPosition().toPoint(), wheel->angleDelta().y());
    }

private:
    DashboardApp* m_app;
};

} // namespace

void DashboardApp::bind_mouse_reorder(LinkEntryView* view, const QString& tab_name) {
    connect(view, &LinkEntryView::dragPressed, this, [this, view, tab_name](int index) {
        // Whatever is left of a gesture whose release went elsewhere ends here, unchanged: a new
        // press never carries an old drag on.
        if (_link_drag_state || _link_drag_pending)
            clear_link_drag();
        if (view->isDraggable(index))
            begin_link_mouse_drag(tab_name, index, view);
    });
    connect(view, &LinkEntryView::dragAbandoned, this, [this, view] {
        if ((_link_drag_state && _link_drag_state->view == view) ||
            (_link_drag_pending && _link_drag_pending->view == view))
            clear_link_drag();
    });
    connect(view, &LinkEntryView::dragMoved, this, [this](const QPoint& pos) {
        start_pending_link_drag(pos);
        update_link_mouse_drag(pos);
    });
    connect(view, &LinkEntryView::dragReleased, this, [this](const QPoint& pos) {
        if (_link_drag_state)
            end_link_mouse_drag(pos);
        else
            clear_link_drag();
    });
}

void DashboardApp::begin_link_mouse_drag(const QString& tab_name, int index, LinkEntryView* view) {
    const Json* entries = tabEntries(tab_name);
    if (!entries || entries->size() < 2 || index < 0 || index >= static_cast<int>(entries->size()) ||
        is_fixed_note_entry((*entries)[static_cast<size_t>(index)])) {
        _link_drag_pending.reset();
        return;
    }
    _link_drag_pending = LinkDragPending{tab_name, index, view, view ? view->resets() : 0};
}

void DashboardApp::start_pending_link_drag(const QPoint& globalPos) {
    if (!_link_drag_pending)
        return;
    const LinkDragPending pending = *_link_drag_pending;
    _link_drag_pending.reset();
    _link_drag_state =
        LinkDragState{pending.tab_name, pending.index, pending.index, pending.view, pending.resets, -1};
    if (pending.view)
        pending.view->setDragCursor(true);
    highlight_link_drag_target(pending.view, pending.index);
    update_link_mouse_drag(globalPos);
}

DashboardApp::LinkDragTarget DashboardApp::get_link_drag_target_from_pointer(const QPoint& globalPos) const {
    // The entry under the pointer, not the pressed one whose view receives every event of the
    // drag. Looked up within the main window: entries exist nowhere else.
    for (QWidget* widget = root->childAt(root->mapFromGlobal(globalPos)); widget;
         widget = widget->parentWidget()) {
        auto* view = qobject_cast<LinkEntryView*>(widget);
        if (!view)
            continue;
        const int row = view->rowAt(view->viewport()->mapFromGlobal(globalPos));
        LinkTabPage* page = nullptr;
        for (QWidget* up = view->parentWidget(); up && !page; up = up->parentWidget())
            page = qobject_cast<LinkTabPage*>(up);
        if (row < 0 || !page || !view->isDraggable(row))
            return {};
        return {page->tab_name, row, view};
    }
    return {};
}

void DashboardApp::highlight_link_drag_target(LinkEntryView* view, int index) {
    if (!_link_drag_state)
        return;
    _link_drag_state->highlight_index = index;
    if (view)
        view->setDragRing(index, 2);
}

void DashboardApp::update_link_mouse_drag(const QPoint& globalPos) {
    if (!_link_drag_state)
        return;
    const LinkDragTarget target = get_link_drag_target_from_pointer(globalPos);
    if (!target.index || target.tab_name != _link_drag_state->tab_name ||
        target.view != _link_drag_state->view)
        return;
    _link_drag_state->target_index = *target.index;
    highlight_link_drag_target(target.view, *target.index);
}

void DashboardApp::clear_link_drag() {
    if (_link_drag_state && _link_drag_state->view) {
        _link_drag_state->view->setDragCursor(false);
        _link_drag_state->view->setDragRing(-1, 0);
    }
    _link_drag_state.reset();
    _link_drag_pending.reset();
    // Icons that arrived during the drag are drawn now.
    m_iconRedraws->dragEnded();
}

bool DashboardApp::linkDragHolds(const QString& tab_name) const {
    // A drag whose entries are gone already (its tab was re-drawn or rebuilt) holds nothing back.
    return (_link_drag_state && _link_drag_state->tab_name == tab_name && _link_drag_state->view &&
            _link_drag_state->view->resets() == _link_drag_state->resets) ||
           (_link_drag_pending && _link_drag_pending->tab_name == tab_name && _link_drag_pending->view &&
            _link_drag_pending->view->resets() == _link_drag_pending->resets);
}

void DashboardApp::end_link_mouse_drag(const QPoint& globalPos) {
    if (!_link_drag_state)
        return;
    update_link_mouse_drag(globalPos);
    const LinkDragState drag = *_link_drag_state;
    clear_link_drag();
    const std::optional<int> placed = config().dropEntry(drag.tab_name, drag.source_index, drag.target_index);
    if (!placed)
        return;
    consoleLine(QStringLiteral("Maus-Umsortierung"),
                QStringLiteral("%1 -> %2").arg(drag.source_index).arg(*placed));
    refresh_link_tab(drag.tab_name);
}

void DashboardApp::setup_global_link_mousewheel() {
    if (_global_link_mousewheel_ready)
        return;
    qApp->installEventFilter(new LinkWheelRouter(this));
    _global_link_mousewheel_ready = true;
}

bool DashboardApp::scroll_active_link_tab(const QPoint& globalPos, int delta) {
    if (!active_tab || *active_tab == WEBCAM_TAB_KEY)
        return false;
    LinkTabPage* page = linkPage(*active_tab);
    if (!page || !page->isVisible())
        return false;
    const QRect area(page->mapToGlobal(QPoint(0, 0)), page->size());
    if (!area.contains(globalPos))
        return false;
    QScrollBar* bar = page->canvas->verticalScrollBar();
    if (bar->maximum() <= bar->minimum())
        return false; // content fits: nothing moves
    const int steps = wheelScrollSteps(delta);
    if (steps == 0)
        return true;
    // One unit is a tenth of the visible height.
    const int unit = std::max(1, page->canvas->viewport()->height() / 10);
    bar->setValue(bar->value() + steps * unit);
    return true;
}

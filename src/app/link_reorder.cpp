// SPDX-License-Identifier: MIT
#include "app/link_reorder.h"
#include "app/config_document.h"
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
    LinkWheelRouter(LinkReorder* reorder, QWidget* root)
        : QObject(reorder), m_reorder(reorder), m_root(root) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        // Only wheel events of the main window itself: a dialog, a menu or a combo box popup over
        // the page scrolls itself, and nothing behind a modal window moves.
        if (static_cast<QWidget*>(watched)->window() != m_root || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget())
            return false;
        // Consumed here, the event does not travel on to the parents of the widget under the pointer.
        auto* wheel = static_cast<QWheelEvent*>(event);
        return m_reorder->scroll_active_link_tab(wheel->globalPosition().toPoint(), wheel->angleDelta().y());
    }

private:
    LinkReorder* m_reorder;
    QWidget* m_root;
};

} // namespace

LinkReorder::LinkReorder(ConfigDocument& config, QWidget* root,
                         std::function<std::optional<QString>()> activeTab,
                         std::function<LinkTabPage*(const QString&)> pageOf, QObject* parent)
    : QObject(parent), m_config(config), m_root(root), m_activeTab(std::move(activeTab)),
      m_pageOf(std::move(pageOf)) {}

void LinkReorder::bind_mouse_reorder(LinkEntryView* view, const QString& tab_name) {
    connect(view, &LinkEntryView::dragPressed, this, [this, view, tab_name](int index) {
        // Whatever is left of a gesture whose release went elsewhere ends here, unchanged: a new
        // press never carries an old drag on.
        if (m_state || m_pending)
            clear_link_drag();
        if (view->isDraggable(index))
            begin_link_mouse_drag(tab_name, index, view);
    });
    connect(view, &LinkEntryView::dragAbandoned, this, [this, view] {
        if ((m_state && m_state->view == view) || (m_pending && m_pending->view == view))
            clear_link_drag();
    });
    connect(view, &LinkEntryView::dragMoved, this, [this](const QPoint& pos) {
        start_pending_link_drag(pos);
        update_link_mouse_drag(pos);
    });
    connect(view, &LinkEntryView::dragReleased, this, [this](const QPoint& pos) {
        if (m_state)
            end_link_mouse_drag(pos);
        else
            clear_link_drag();
    });
}

void LinkReorder::begin_link_mouse_drag(const QString& tab_name, int index, LinkEntryView* view) {
    const Json* entries = m_config.entries(tab_name);
    if (!entries || entries->size() < 2 || index < 0 || index >= static_cast<int>(entries->size()) ||
        is_fixed_note_entry((*entries)[static_cast<size_t>(index)])) {
        m_pending.reset();
        return;
    }
    m_pending = LinkDragPending{tab_name, index, view, view ? view->resets() : 0};
}

void LinkReorder::start_pending_link_drag(const QPoint& globalPos) {
    if (!m_pending)
        return;
    const LinkDragPending pending = *m_pending;
    m_pending.reset();
    m_state = LinkDragState{pending.tab_name, pending.index, pending.index, pending.view, pending.resets, -1};
    if (pending.view)
        pending.view->setDragCursor(true);
    highlight_link_drag_target(pending.view, pending.index);
    update_link_mouse_drag(globalPos);
}

LinkReorder::LinkDragTarget LinkReorder::get_link_drag_target_from_pointer(const QPoint& globalPos) const {
    // The entry under the pointer, not the pressed one whose view receives every event of the
    // drag. Looked up within the main window: entries exist nowhere else.
    for (QWidget* widget = m_root->childAt(m_root->mapFromGlobal(globalPos)); widget;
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

void LinkReorder::highlight_link_drag_target(LinkEntryView* view, int index) {
    if (!m_state)
        return;
    m_state->highlight_index = index;
    if (view)
        view->setDragRing(index, 2);
}

void LinkReorder::update_link_mouse_drag(const QPoint& globalPos) {
    if (!m_state)
        return;
    const LinkDragTarget target = get_link_drag_target_from_pointer(globalPos);
    if (!target.index || target.tab_name != m_state->tab_name || target.view != m_state->view)
        return;
    m_state->target_index = *target.index;
    highlight_link_drag_target(target.view, *target.index);
}

void LinkReorder::clear_link_drag() {
    if (m_state && m_state->view) {
        m_state->view->setDragCursor(false);
        m_state->view->setDragRing(-1, 0);
    }
    m_state.reset();
    m_pending.reset();
    // Icons that arrived during the drag are drawn now.
    emit dragEnded();
}

bool LinkReorder::linkDragHolds(const QString& tab_name) const {
    // A drag whose entries are gone already (its tab was re-drawn or rebuilt) holds nothing back.
    return (m_state && m_state->tab_name == tab_name && m_state->view &&
            m_state->view->resets() == m_state->resets) ||
           (m_pending && m_pending->tab_name == tab_name && m_pending->view &&
            m_pending->view->resets() == m_pending->resets);
}

void LinkReorder::end_link_mouse_drag(const QPoint& globalPos) {
    if (!m_state)
        return;
    update_link_mouse_drag(globalPos);
    const LinkDragState drag = *m_state;
    clear_link_drag();
    const std::optional<int> placed = m_config.dropEntry(drag.tab_name, drag.source_index, drag.target_index);
    if (!placed)
        return;
    consoleLine(QStringLiteral("Maus-Umsortierung"),
                QStringLiteral("%1 -> %2").arg(drag.source_index).arg(*placed));
    emit entryMoved(drag.tab_name);
}

void LinkReorder::setup_global_link_mousewheel() {
    if (m_wheelReady)
        return;
    qApp->installEventFilter(new LinkWheelRouter(this, m_root));
    m_wheelReady = true;
}

bool LinkReorder::scroll_active_link_tab(const QPoint& globalPos, int delta) {
    const std::optional<QString> active_tab = m_activeTab();
    if (!active_tab || *active_tab == WEBCAM_TAB_KEY)
        return false;
    LinkTabPage* page = m_pageOf(*active_tab);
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

// SPDX-License-Identifier: MIT
#pragma once

#include "app/dashboard_app.h"
#include "app/link_entry_model.h"
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "app/link_pages.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

// One entry of a link page as drawn, for tests: where it is and what it shows. Coordinates are
// the view's viewport's, and the entry converts to that viewport, so QTest mouse functions and
// events reach the entry the way the pointer would.
class EntryRef {
public:
    EntryRef(LinkEntryView* view, int row) : m_view(view), m_row(row) {}

    const EntryRef* operator->() const { return this; }
    operator QWidget*() const { return m_view->viewport(); }
    LinkEntryView* view() const { return m_view; }

    int index() const { return m_row; }
    bool isTile() const { return m_view->isTileMode(); }
    QString objectName() const {
        return isTile() ? QStringLiteral("entry_tile") : QStringLiteral("entry_row");
    }
    QString name() const { return model().row(m_row).name; }
    QString path() const { return model().row(m_row).path; }
    QPixmap icon() const { return model().row(m_row).icon; }
    bool hasIcon() const { return !icon().isNull(); }
    QStringList buttonTexts() const { return m_view->buttonTexts(m_row); }
    QRect buttonRect(const QString& text) const { return m_view->buttonRect(m_row, text); }
    QStringList nameLines() const { return m_view->nameLines(m_row); }
    int dragRing() const { return m_view->dragRing(m_row); }
    bool isDraggable() const { return m_view->isDraggable(m_row); }

    // Its place in the viewport.
    QRect rect() const { return m_view->entryRect(m_row); }
    QSize size() const { return rect().size(); }
    int x() const { return rect().x(); }
    int y() const { return rect().y(); }
    int width() const { return rect().width(); }
    int height() const { return rect().height(); }
    QPoint mapToGlobal(const QPoint& p) const { return m_view->viewport()->mapToGlobal(p); }
    QPoint mapFromGlobal(const QPoint& p) const { return m_view->viewport()->mapFromGlobal(p); }
    QPoint mapTo(const QWidget* parent, const QPoint& p) const {
        return m_view->viewport()->mapTo(parent, p);
    }
    QCursor cursor() const { return m_view->viewport()->cursor(); }
    // The entry as painted, in its own coordinates.
    QPixmap grab() const { return m_view->viewport()->grab(rect()); }

private:
    const LinkEntryModel& model() const { return *m_view->entryModel(); }

    QPointer<LinkEntryView> m_view;
    int m_row;
};

// The entries of a link tab's page in order; empty when the page is not built.
inline QList<EntryRef> entryRefs(DashboardApp& app, const QString& tab = QStringLiteral("Start")) {
    QList<EntryRef> found;
    if (LinkTabPage* page = app.linkPages().linkPage(tab)) {
        for (int row = 0; row < page->canvas->count(); ++row)
            found << EntryRef(page->canvas, row);
    }
    return found;
}

// SPDX-License-Identifier: MIT
#include "app/dashboard_app.h"
#include "app/entry_item.h"
#include "app/link_page.h"

#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

void DashboardApp::showEntryInTab(const QString& tab_name, int index) {
    if (!tab_frames.contains(tab_name))
        return;
    select_tab(tab_name);
    LinkTabPage* page = linkPage(tab_name);
    if (!page || index < 0 || !page->content_frame())
        return;
    if (QLayout* layout = page->content_frame()->layout())
        layout->activate();
    for (EntryItem* item : page->content_frame()->findChildren<EntryItem*>(Qt::FindDirectChildrenOnly)) {
        if (item->index() != index)
            continue;
        page->canvas->ensureWidgetVisible(item);
        // The ring a drag target shows, for a moment: the eye finds the entry without a new look.
        item->setDragRing(2);
        QTimer::singleShot(1500, item, [entry = QPointer<EntryItem>(item)] {
            if (entry)
                entry->setDragRing(0);
        });
        return;
    }
}

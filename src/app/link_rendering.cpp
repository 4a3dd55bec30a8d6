// SPDX-License-Identifier: MIT
#include "app/dashboard_app.h"
#include "app/entry_item.h"
#include "app/favicon_loader.h"
#include "app/link_page.h"
#include "app/operation_gate.h"
#include "core/constants.h"
#include "core/entry_icons.h"
#include "core/entry_rules.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/tab_rules.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// What a view mode decides about drawing. columns picks the branch in render_links: above 0 a
// grid, 0 a list. The other values are handed on to every EntryItem.
struct ModeLook {
    int iconSize;
    int columns; // 0: one row per entry
    QSize tile;
    QFont nameFont;
    int wrapWidth;
};

// A mode that matches neither comparison, an empty one included, falls through to the list look,
// so every string gives a usable result.
ModeLook lookFor(const QString& mode) {
    if (mode == QLatin1String("Kleine Symbole"))
        return {32, 8, {125, 78}, QFont(QStringLiteral("Segoe UI"), 9), 110};
    // Compared by position in VIEW_MODES: reordering that list changes which mode gets these six
    // columns.
    if (mode == VIEW_MODES.at(2))
        return {52, 6, {145, 105}, QFont(QStringLiteral("Segoe UI"), 10), 135};
    QFont bold(QStringLiteral("Segoe UI"), 11);
    bold.setBold(true);
    return {24, 0, {}, bold, 0};
}

// A missing name and an empty one both show as "Ohne Name". Only the label is replaced; the entry
// itself stays as it is.
QString displayName(const Json& entry) {
    const QString name = safe_string(entry.value("name", Json()));
    return name.isEmpty() ? QStringLiteral("Ohne Name") : name;
}

} // namespace

// nullptr for an unknown tab and also for one whose page is still the placeholder frame, because
// the cast fails on it. Callers can therefore treat "not built yet" and "no such tab" alike.
LinkTabPage* DashboardApp::linkPage(const QString& tab_name) const {
    return qobject_cast<LinkTabPage*>(tab_frames.value(tab_name));
}

// The pointer leads into config_data itself: writes through it change the configuration, and it
// must not be kept across changes to the tabs.
Json* DashboardApp::tabEntries(const QString& tab_name) {
    Json& tabs = config_data["tabs"];
    const auto it = tabs.find(tab_name.toStdString());
    if (it == tabs.end())
        return nullptr;
    // A value of another type is replaced in the configuration by an empty list, so callers can
    // rely on an array. Nothing is saved here.
    if (!it->is_array())
        *it = Json::array();
    return &*it;
}

void DashboardApp::create_link_tab(const QString& tab_name, const Json& entries) {
    // The page itself is built when it is first shown, from the configuration as it is then:
    // start-up with many tabs stays quick, and nothing a user sees changes.
    Q_UNUSED(entries);
    auto* placeholder = new QFrame(tab_content_container);
    placeholder->setObjectName(QStringLiteral("unbuilt_link_page"));
    tab_content_container->addWidget(placeholder);
    tab_order << tab_name;
    tab_frames.insert(tab_name, placeholder);
    // Has to follow the insert into tab_frames, where colour_page looks the widget up.
    colour_page(tab_name);
    create_tab_button(tab_name, tab_name);
    setup_global_link_mousewheel();
    if (!_dnd_initialized)
        _dnd_initialized = setup_drag_drop();
}

// Swaps the placeholder for a real page on the first call and returns that same page on later
// ones. The new page has no entries drawn yet; needs_render marks that render_links still has to
// run.
LinkTabPage* DashboardApp::ensure_link_page(const QString& tab_name) {
    QWidget* current = tab_frames.value(tab_name);
    if (!current || !tabEntries(tab_name))
        return nullptr;
    if (auto* built = qobject_cast<LinkTabPage*>(current))
        return built;
    auto* page = new LinkTabPage(tab_name, tab_content_container);
    // The position is asked for while the placeholder is still in the stack. With the placeholder
    // at 2, the page takes 2 and pushes it to 3; removing it then leaves the page at 2 and the
    // other tabs where they were.
    tab_content_container->insertWidget(tab_content_container->indexOf(current), page);
    tab_frames.insert(tab_name, page);
    tab_content_container->removeWidget(current);
    // removeWidget only takes the frame out of the stack and does not delete it. Deletion waits
    // for the event loop, so code further up the call chain may still touch the frame.
    current->deleteLater();
    page->setTabColor(get_tab_color(tab_name));

    connect(page->add_link_button, &QPushButton::clicked, this, [this, tab_name] { add_link(tab_name); });
    connect(page->note_button, &QPushButton::clicked, this, [this, tab_name] { open_note_editor(tab_name); });
    connect(page->add_files_button, &QPushButton::clicked, this,
            [this, tab_name] { add_files_via_dialog(tab_name); });
    // Set before viewModeChosen is connected, so restoring the stored mode cannot run
    // change_tab_view_mode and save the configuration.
    page->setViewMode(viewModeOf(config_data, tab_name));
    connect(page, &LinkTabPage::viewModeChosen, this, [this, tab_name] { change_tab_view_mode(tab_name); });
    page->needs_render = true;
    return page;
}

// A built link page takes the colour through setTabColor; any other widget, the placeholder
// included, is filled with it through its palette. The webcam tab is left alone.
void DashboardApp::colour_page(const QString& tab_key) {
    QWidget* page = tab_frames.value(tab_key);
    if (!page || tab_key == WEBCAM_TAB_KEY)
        return;
    const QString color = get_tab_color(tab_key);
    if (auto* linkTab = qobject_cast<LinkTabPage*>(page)) {
        linkTab->setTabColor(color);
        return;
    }
    // Without this a plain child widget does not paint its Window colour, and the palette below
    // would have no visible effect.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, QColor(color));
    page->setPalette(palette);
}

// The note is put in place first, since that may reorder the list: the rows drawn afterwards carry
// their index into delete, rename and move. A tab without entries in the configuration is drawn
// empty.
void DashboardApp::refresh_link_tab(const QString& tab_name) {
    enforce_note_position_zero(tab_name);
    LinkTabPage* page = linkPage(tab_name);
    if (!page)
        return;
    const Json* entries = tabEntries(tab_name);
    render_links(page, entries ? *entries : Json::array());
}

void DashboardApp::change_tab_view_mode(const QString& tab_name) {
    LinkTabPage* page = linkPage(tab_name);
    if (!page)
        return;
    const QString mode = normalizeViewMode(page->view_mode_var());
    // The [] operators create the missing levels on the way, so the first mode ever chosen needs
    // no preparation.
    config_data["settings"]["tab_view_modes"][tab_name.toStdString()] = mode.toStdString();
    save_config();
    refresh_link_tab(tab_name);
}

// Saves only when the rule returns true; otherwise every re-draw of a tab would write the
// configuration.
void DashboardApp::enforce_note_position_zero(const QString& tab_name) {
    Json* entries = tabEntries(tab_name);
    if (entries && enforceNotePositionZero(*entries))
        save_config();
}

// Tries the cached favicon for a website and falls back to the drawn icon for everything else:
// other types, an empty address, or a favicon not there yet. The caller gets a result at once and
// never waits for the network.
QPixmap DashboardApp::get_dashboard_entry_icon(const Json& entry, int size, const QString& tab_name) {
    const auto placeholder = [&] {
        // Drawn icons depend only on kind and size: drawn once, shared by every entry. (The shell's
        // icons on Windows depend on the file.)
        QString key;
        // On Windows the key stays empty, which turns off both the lookup here and the insert
        // below.
        if (!platform().isWindows()) {
            key = get_entry_icon_kind(entry) + QLatin1Char('/') + QString::number(size);
            const auto found = m_drawnIcons.constFind(key);
            if (found != m_drawnIcons.constEnd())
                return *found;
        }
        const QImage image = get_default_entry_icon(entry, size, platform());
        const QPixmap icon = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
        // A null pixmap is kept as well, so a kind that gave no image at this size is not drawn
        // again.
        if (!key.isEmpty())
            m_drawnIcons.insert(key, icon);
        return icon;
    };
    if (safe_string(entry.value("type", Json())).toLower() != QLatin1String("website"))
        return placeholder();
    const QString address = normalize_url(safe_string(entry.value("path", Json())));
    if (address.isEmpty())
        return placeholder();
    if (const auto icon = m_favicons->cached(address, size))
        return QPixmap::fromImage(*icon);
    // Loads in the background unless it already is; the tab is re-drawn when the icon arrives.
    if (m_services.fetchFavicons)
        m_favicons->request(address, size, tab_name);
    return placeholder();
}

// The first icon starts a 50 ms timer and later ones only join the set: with tab A at 0 ms and tab
// B at 30 ms, both are re-drawn by the one timer at 50 ms, or later if an operation is still
// running.
void DashboardApp::schedule_icon_redraw(const QString& tab_name) {
    if (tab_name.isEmpty())
        return;
    // Icons that arrive close together are drawn with one re-draw of their tab.
    const bool scheduled = !m_tabsAwaitingIcons.isEmpty();
    // Whether the set was empty is read before this insert; afterwards it never is, and no timer
    // would start.
    m_tabsAwaitingIcons.insert(tab_name);
    if (scheduled)
        return;
    // Not in the middle of a copy: a re-draw may move the note entry and save.
    QTimer::singleShot(50, this, [this] {
        operations().whenIdle([this] {
            // The set is emptied before drawing, so a tab reported during the re-draws starts a
            // new timer, and the loop runs over its own copy.
            const QSet<QString> tabs = std::exchange(m_tabsAwaitingIcons, {});
            for (const QString& name : tabs) {
                // A re-draw would destroy the entries a mouse drag holds on to: it waits for the release.
                if (linkDragHolds(name)) {
                    m_redrawAfterDrag.insert(name);
                    continue;
                }
                // The tab may have been deleted or renamed meanwhile.
                if (linkPage(name))
                    refresh_link_tab(name);
            }
        });
    });
}

void DashboardApp::render_links(LinkTabPage* parent_tab, const Json& entries) {
    const QString tab_name = parent_tab->tab_name;
    const Json shown = displayEntries(entries, platform().isWindows());
    // Done before the check for a hidden page, so the hint is right even when the drawing is put
    // off.
    parent_tab->setDropHintVisible(shown.empty());
    // Hidden pages are drawn when they are first shown; nothing a user sees changes.
    if (tab_content_container->currentWidget() != parent_tab) {
        parent_tab->needs_render = true;
        return;
    }
    parent_tab->needs_render = false;

    // The new content is built off-screen and swapped in whole.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content_frame"));
    const ModeLook look = lookFor(parent_tab->view_mode_var());
    const int count = static_cast<int>(shown.size());

    QGridLayout* grid = nullptr;
    QVBoxLayout* list = nullptr;
    if (look.columns > 0) {
        grid = new QGridLayout(content);
        // Every tile keeps 8 px on each side: 8 px above the first row, 16 px between rows.
        grid->setContentsMargins(0, 8, 0, 8);
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(16);
        // Unused columns get their share too: three entries fill the first three of eight equal
        // columns instead of spreading over the full width.
        for (int c = 0; c < look.columns; ++c)
            grid->setColumnStretch(c, 1);
    } else {
        list = new QVBoxLayout(content);
        list->setContentsMargins(5, 2, 5, 2);
        list->setSpacing(4);
    }

    EntryItem::Look itemLook{look.iconSize, look.nameFont, look.wrapWidth, look.tile};
    for (int i = 0; i < count; ++i) {
        const Json& entry = shown[static_cast<size_t>(i)];
        const bool isNote = is_fixed_note_entry(entry);
        const QPixmap icon = get_dashboard_entry_icon(entry, look.iconSize, tab_name);
        auto* item = new EntryItem(i, icon, displayName(entry), safe_string(entry.value("path", Json())),
                                   itemLook, content);
        // The entry is captured by value because shown is gone by the time of the click. Opening
        // thus uses the entry as drawn, while delete, rename and move go by index.
        connect(item, &EntryItem::doubleClicked, this, [this, entry] {
            clear_link_drag();
            open_entry(entry);
        });
        connect(item, &EntryItem::contextMenuRequested, this, [this, tab_name, i, entry](const QPoint& pos) {
            show_link_icon_context_menu(pos, tab_name, i, entry);
        });

        // In icon modes every entry but the note can be dragged; in the list only with two or more.
        if (!isNote && (grid || count >= 2))
            bind_mouse_reorder(item, tab_name, i);
        if (grid) {
            // Fills row by row: with 6 columns, entry 13 lands in row 2, column 1, both counted
            // from 0.
            grid->addWidget(item, i / look.columns, i % look.columns, Qt::AlignTop | Qt::AlignHCenter);
            grid->setRowMinimumHeight(i / look.columns, look.tile.height());
            continue;
        }

        item->addButton(QStringLiteral("delete"), QString::fromUtf8("Löschen"), 0);
        if (!isNote)
            item->addButton(QStringLiteral("rename"), QStringLiteral("Umbenennen"), 4);
        item->addButton(QStringLiteral("open"), QString::fromUtf8("Öffnen"), 8);
        // With three ordinary entries the first gets only the down arrow, the middle one both, the
        // last only the up arrow.
        if (count >= 2 && !isNote) {
            if (i > 0)
                item->addButton(QStringLiteral("up"), QString::fromUtf8("↑"), 4, 3);
            if (i < count - 1)
                item->addButton(QStringLiteral("down"), QString::fromUtf8("↓"), 4, 3);
        }
        connect(item, &EntryItem::buttonClicked, this, [this, tab_name, i, entry](const QString& id) {
            if (id == QLatin1String("delete"))
                delete_link(tab_name, i);
            else if (id == QLatin1String("rename"))
                rename_dashboard_entry(tab_name, i);
            else if (id == QLatin1String("open"))
                open_entry(entry);
            else if (id == QLatin1String("up"))
                move_link(tab_name, i, -1);
            else if (id == QLatin1String("down"))
                move_link(tab_name, i, 1);
        });
        list->addWidget(item);
    }
    // The stretch after the last entry takes the spare height, so a few entries stay at the top.
    // In the grid, rowCount() is the index one past the last row.
    if (list)
        list->addStretch(1);
    else if (grid)
        grid->setRowStretch(grid->rowCount(), 1);
    parent_tab->replaceContent(content);
}

void DashboardApp::show_link_icon_context_menu(const QPoint& globalPos, const QString& tab_name, int index,
                                               const Json& entry) {
    const Json* entries = tabEntries(tab_name);
    const int count = entries ? static_cast<int>(entries->size()) : 0;
    QMenu menu(root);
    menu.setObjectName(QStringLiteral("entry_context_menu"));
    // The labels double as keys: a text from entryContextMenuItems that matches no branch here
    // adds no action, so both places have to change together.
    for (const QString& item : entryContextMenuItems(count, index, is_fixed_note_entry(entry))) {
        if (item == MENU_SEPARATOR)
            menu.addSeparator();
        else if (item == QString::fromUtf8("Öffnen"))
            menu.addAction(item, this, [this, entry] { open_entry(entry); });
        else if (item == QLatin1String("Umbenennen"))
            menu.addAction(item, this, [this, tab_name, index] { rename_dashboard_entry(tab_name, index); });
        else if (item == QLatin1String("Nach vorne"))
            menu.addAction(item, this, [this, tab_name, index] { move_link(tab_name, index, -1); });
        else if (item == QLatin1String("Ganz nach vorne"))
            menu.addAction(item, this, [this, tab_name, index] { move_link_to_edge(tab_name, index, true); });
        else if (item == QLatin1String("Nach hinten"))
            menu.addAction(item, this, [this, tab_name, index] { move_link(tab_name, index, 1); });
        else if (item == QLatin1String("Ganz nach hinten"))
            menu.addAction(item, this,
                           [this, tab_name, index] { move_link_to_edge(tab_name, index, false); });
        else if (item == QString::fromUtf8("Löschen"))
            menu.addAction(item, this, [this, tab_name, index] { delete_link(tab_name, index); });
    }
    // Blocks until the menu closes, which keeps the local menu alive while an action runs. The
    // actions hold copies, since a re-draw they cause may destroy the item that entry came from.
    menu.exec(globalPos);
}

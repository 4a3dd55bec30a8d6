// SPDX-License-Identifier: MIT
#include "app/link_pages.h"
#include "app/config_document.h"
#include "app/entry_drops.h"
#include "app/entry_operations.h"
#include "app/favicon_loader.h"
#include "app/link_entry_model.h"
#include "app/link_entry_view.h"
#include "app/link_page.h"
#include "app/link_reorder.h"
#include "app/tab_strip.h"
#include "core/config_normalize.h"
#include "core/constants.h"
#include "core/entry_icons.h"
#include "core/entry_rules.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/shown_text.h"
#include "core/tab_rules.h"
#include "ui/device_pixels.h"
#include "ui/theme.h"

#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>

namespace {

// Joins the link tabs to their pages: builds a page when its tab is first shown, fills it from the
// configuration and passes requests from buttons, menu and keyboard to the entry operations. A tab
// starts with an empty placeholder; ensure_link_page puts the real page in its place with
// needs_render set, and refresh_link_tab draws it through render_links once it is the stack's
// current widget. Drawing and lookup both number rows with forEachShownEntry, so a row reported by
// the view leads back to the same entry as long as the entries are unchanged. Favicons that arrive
// later go straight into the rows waiting for them.
struct ModeLook {
    int iconSize;
    int columns; // 0: one row per entry
    QSize tile;
    QFont nameFont;
    int wrapWidth;
};

// The two symbol modes give tiles; any other text falls through to the list, where columns is 0
// and tile size and wrap width are unused defaults. The wrap width stays below the tile width: 110
// of 125 for the small tiles, 135 of 145 for the others.
ModeLook lookFor(const QString& mode) {
    if (mode == QLatin1String("Kleine Symbole"))
        return {32, 8, {125, 78}, QFont(QStringLiteral("Segoe UI"), 9), 110};
    if (mode == VIEW_MODES.at(2))
        return {52, 6, {145, 105}, QFont(QStringLiteral("Segoe UI"), 10), 135};
    QFont bold(QStringLiteral("Segoe UI"), 11);
    bold.setBold(true);
    return {24, 0, {}, bold, 0};
}

QString displayName(const Json& entry) {
    const QString name = safe_string(entry.value("name", Json()));
    return name.isEmpty() ? QStringLiteral("Ohne Name") : name;
}

// Calls f(row, entry) for the entries a tab shows, in order, until it returns false: its objects,
// and its items written as text read as entries (as displayEntries has them, without the copy).
template <typename F> void forEachShownEntry(const Json& entries, bool windowsRules, F&& f) {
    if (!entries.is_array())
        return;
    // Counts only what is handed to f. With an object, a number and another object in the array,
    // the objects get rows 0 and 1; the number takes no row.
    int row = 0;
    for (const Json& item : entries) {
        if (item.is_object()) {
            if (!f(row++, item))
                return;
        } else if (auto entry = item.is_string() ? entryFromText(item, windowsRules) : std::nullopt) {
            // An entry read from text lives only until this branch ends, so f must copy whatever
            // it wants to keep.
            if (!f(row++, *entry))
                return;
        }
    }
}

} // namespace

LinkPages::LinkPages(TabStrip& tabs, ConfigDocument& config, Platform& platform, FaviconLoader& favicons,
                     LinkReorder& reorder, EntryDrops& drops, EntryOperations& operations, QWidget* root,
                     bool fetchFavicons, QObject* parent)
    : QObject(parent), m_tabs(tabs), m_config(config), m_platform(platform), m_favicons(favicons),
      m_reorder(reorder), m_drops(drops), m_operations(operations), m_root(root),
      m_fetchFavicons(fetchFavicons) {
    connect(&m_tabs, &TabStrip::linkTabDue, this, &LinkPages::create_link_tab);
    // The page is built before the tab is shown, but drawn only in the tabShown handler below, as
    // render_links fills just the stack's current widget. The webcam tab is no link page and is
    // left out.
    connect(&m_tabs, &TabStrip::tabShowing, this, [this](const QString& key) {
        if (key != WEBCAM_TAB_KEY)
            ensure_link_page(key);
    });
    connect(&m_tabs, &TabStrip::tabShown, this, [this](const QString& key) {
        colour_page(key);
        if (LinkTabPage* page = linkPage(key); page && page->needs_render)
            refresh_link_tab(key);
    });
    connect(&m_tabs, &TabStrip::tabRestyled, this, &LinkPages::colour_page);
    // A change in a tab that is not in front passes through here as well; render_links then only
    // sets needs_render and the hint.
    connect(&m_operations, &EntryOperations::entriesChanged, this, &LinkPages::refresh_link_tab);
}

// Returns a copy, so the caller can keep the entry while an operation changes the configuration.
// The walk ends at the row sought: for row 2 the callback returns true, true, false. A negative
// row ends it at the first entry with nothing found, and a row past the end finds nothing either.
std::optional<Json> LinkPages::shownEntry(const QString& tab_name, int row) {
    std::optional<Json> found;
    if (const Json* entries = tabEntries(tab_name)) {
        forEachShownEntry(*entries, m_platform.isWindows(), [&](int at, const Json& entry) {
            if (at == row)
                found = entry;
            return at < row;
        });
    }
    return found;
}

// Null also while the tab still has its placeholder, since the cast fails for a plain QFrame.
// Callers take null as "nothing to draw yet".
LinkTabPage* LinkPages::linkPage(const QString& tab_name) const {
    return qobject_cast<LinkTabPage*>(m_tabs.tabFrame(tab_name));
}

const Json* LinkPages::tabEntries(const QString& tab_name) const {
    return m_config.entries(tab_name);
}

void LinkPages::create_link_tab(const QString& tab_name, const Json& entries) {
    // The page itself is built when it is first shown, from the configuration as it is then:
    // start-up with many tabs stays quick, and nothing a user sees changes.
    Q_UNUSED(entries);
    QStackedWidget* stack = m_tabs.tabContentContainer();
    auto* placeholder = new QFrame(stack);
    placeholder->setObjectName(QStringLiteral("unbuilt_link_page"));
    stack->addWidget(placeholder);
    m_tabs.addPage(tab_name, placeholder);
    // Must come after addPage, because colour_page looks the widget up through m_tabs.
    colour_page(tab_name);
    m_reorder.setup_global_link_mousewheel();
    m_drops.setup_drag_drop();
}

// Safe to call again: a page already built is returned as it is. Null means that the tab has no
// widget or no entries in the configuration.
LinkTabPage* LinkPages::ensure_link_page(const QString& tab_name) {
    QWidget* current = m_tabs.tabFrame(tab_name);
    if (!current || !tabEntries(tab_name))
        return nullptr;
    if (auto* built = qobject_cast<LinkTabPage*>(current))
        return built;
    QStackedWidget* stack = m_tabs.tabContentContainer();
    auto* page = new LinkTabPage(tab_name, stack);
    // The page goes in at the placeholder's index and moves it up by one: with the placeholder at
    // 3, the page gets 3 and the placeholder 4 until it is removed. m_tabs is switched over before
    // that, so it does not keep pointing at a widget on its way out. deleteLater puts the deletion
    // off until control is back in the event loop.
    stack->insertWidget(stack->indexOf(current), page);
    m_tabs.setPage(tab_name, page);
    stack->removeWidget(current);
    current->deleteLater();
    page->setTabColor(m_tabs.get_tab_color(tab_name));

    connect(page->add_link_button, &QPushButton::clicked, this,
            [this, tab_name] { m_operations.add_link(tab_name); });
    connect(page->note_button, &QPushButton::clicked, this,
            [this, tab_name] { m_operations.open_note_editor(tab_name); });
    connect(page->add_files_button, &QPushButton::clicked, this,
            [this, tab_name] { m_drops.add_files_via_dialog(tab_name); });
    page->setViewMode(viewModeOf(m_config.config_data(), tab_name));
    connect(page, &LinkTabPage::viewModeChosen, this, [this, tab_name] { change_tab_view_mode(tab_name); });
    connect_link_view(page);
    // An arriving favicon shows in its rows at once; the throttled re-draw of the tab follows.
    connect(&m_favicons, &FaviconLoader::iconReady, page,
            [this, page](const QString& address, int size, const QString& tab) {
                // The signal reaches every page built so far; each takes only the icons reported
                // for its own tab.
                if (tab == page->tab_name)
                    showArrivedIcon(page, address, size);
            });
    // The new page has no rows yet. The flag makes the tabShown handler, or showEntryInTab, draw
    // it.
    page->needs_render = true;
    return page;
}

void LinkPages::colour_page(const QString& tab_key) {
    QWidget* page = m_tabs.tabFrame(tab_key);
    if (!page || tab_key == WEBCAM_TAB_KEY)
        return;
    const QString color = m_tabs.get_tab_color(tab_key);
    if (auto* linkTab = qobject_cast<LinkTabPage*>(page)) {
        linkTab->setTabColor(color);
        return;
    }
    // A tab not yet built has its placeholder coloured, so the right colour is there before the
    // page exists.
    paintBackground(page, QColor(color));
}

void LinkPages::refresh_link_tab(const QString& tab_name) {
    // Comes before the entries are read, since it may change their order and the rows must follow
    // the stored one. It also runs for a tab whose page is not built.
    enforce_note_position_zero(tab_name);
    LinkTabPage* page = linkPage(tab_name);
    if (!page)
        return;
    const Json* entries = tabEntries(tab_name);
    // Without entries an empty array is drawn, which clears old rows and brings up the drop hint.
    render_links(page, entries ? *entries : Json::array());
}

void LinkPages::change_tab_view_mode(const QString& tab_name) {
    LinkTabPage* page = linkPage(tab_name);
    if (!page)
        return;
    // Only stores the choice; the re-draw below takes the mode from the combo box again, not from
    // the configuration.
    m_config.setViewMode(tab_name, normalizeViewMode(page->view_mode_var()));
    refresh_link_tab(tab_name);
}

void LinkPages::enforce_note_position_zero(const QString& tab_name) {
    m_config.putNoteFirst(tab_name);
}

// size is in logical pixels; the icon caches work in screen pixels. A website gets its favicon
// from the pixmaps, else from the loader's cache, else a drawn icon while the favicon loads.
// awaited is written only when a load is under way, so the caller must pass it in empty.
QPixmap LinkPages::get_dashboard_entry_icon(const Json& entry, int size, const QString& tab_name,
                                            QString* awaited) {
    // Drawn and decoded in the screen's pixels, so that they stay sharp when the screen is scaled.
    const qreal ratio = pixelRatioOf(m_root);
    const int pixels = devicePixels(size, ratio);
    const auto placeholder = [&] {
        // Drawn icons depend only on kind and size: drawn once, shared by every entry. (The shell's
        // icons on Windows depend on the file.)
        QString key;
        // On Windows the key stays empty, which also keeps the icon from being stored below.
        // Elsewhere it holds pixels and ratio, so a change of screen scaling leads to a new icon
        // rather than an old one of the wrong size.
        if (!m_platform.isWindows()) {
            key = get_entry_icon_kind(entry) + QLatin1Char('/') + pixelsKey(pixels, ratio);
            const auto found = m_drawnIcons.constFind(key);
            if (found != m_drawnIcons.constEnd())
                return *found;
        }
        const QPixmap icon = QPixmap::fromImage(get_default_entry_icon(entry, size, m_platform, ratio));
        if (!key.isEmpty())
            m_drawnIcons.insert(key, icon);
        return icon;
    };
    if (safe_string(entry.value("type", Json())).toLower() != QLatin1String("website"))
        return placeholder();
    const QString path = safe_string(entry.value("path", Json()));
    // Nothing can be fetched for such an address; building keys of it would copy it again and again.
    if (path.size() > MAX_ADDRESS_LENGTH)
        return placeholder();
    const QString address = normalize_url(path);
    if (address.isEmpty())
        return placeholder();
    // showArrivedIcon builds the same key; both must change together, or neither finds the pixmaps
    // the other stored.
    const QString key = address + QLatin1Char('/') + pixelsKey(pixels, ratio);
    if (const auto found = m_faviconPixmaps.constFind(key); found != m_faviconPixmaps.constEnd())
        return *found;
    if (const auto icon = m_favicons.cached(address, pixels)) {
        const QPixmap pixmap = pixmapWithin(*icon, size, ratio);
        m_faviconPixmaps.insert(key, pixmap);
        return pixmap;
    }
    // Loads in the background unless it already is; the tab is re-drawn when the icon arrives.
    if (m_fetchFavicons) {
        // When two rows share an address, the first starts the load and the second finds it
        // running. Asking isLoading as well lets both be noted as waiting.
        const bool started = m_favicons.request(address, pixels, tab_name);
        if (awaited && (started || m_favicons.isLoading(address, pixels)))
            *awaited = address;
    }
    return placeholder();
}

void LinkPages::render_links(LinkTabPage* parent_tab, const Json& entries) {
    const QString tab_name = parent_tab->tab_name;
    std::vector<LinkEntryModel::Row> rows;
    const ModeLook look = lookFor(parent_tab->view_mode_var());
    // Visible here means being the stack's current page; a minimized window does not count as
    // hidden.
    const bool visible = m_tabs.tabContentContainer()->currentWidget() == parent_tab;
    LinkEntryModel::AwaitedIcons awaited;
    forEachShownEntry(entries, m_platform.isWindows(), [&](int row, const Json& entry) {
        // A hidden page only needs to know whether there is anything to show.
        if (!visible) {
            // One empty row is enough to make rows.empty() false for the hint. Stopping here also
            // means that no icon is drawn or requested for a hidden page.
            rows.push_back({});
            return false;
        }
        QString awaitedAddress;
        rows.push_back({textAsShown(displayName(entry)), safe_string(entry.value("path", Json())),
                        get_dashboard_entry_icon(entry, look.iconSize, tab_name, &awaitedAddress),
                        is_fixed_note_entry(entry)});
        // Only the hash of the address is kept, and different addresses can share one;
        // showArrivedIcon therefore compares the address itself before it sets an icon.
        if (!awaitedAddress.isEmpty())
            awaited.insert(qHash(awaitedAddress), row);
        return true;
    });
    // Stands before the check for hidden pages, so their hint is already right when they come to
    // the front.
    parent_tab->setDropHintVisible(rows.empty());
    // Hidden pages are drawn when they are first shown; nothing a user sees changes.
    if (!visible) {
        parent_tab->needs_render = true;
        return;
    }
    parent_tab->needs_render = false;

    // The look has to be set before the model is reset, because the view lays its entries out at
    // the reset; the other way round the new rows would be placed by the old look.
    parent_tab->canvas->setLook({look.iconSize, look.columns, look.tile, look.nameFont, look.wrapWidth});
    parent_tab->entries_model->reset(std::move(rows));
    // Set after the reset, as the row numbers belong to the new rows. The size is in screen
    // pixels, to be compared with the size iconReady reports.
    parent_tab->entries_model->setAwaitedIcons(devicePixels(look.iconSize, pixelRatioOf(m_root)),
                                               std::move(awaited));
    // Every draw goes back to the top, not only the first one, so a caller that wants an entry in
    // sight must scroll afterwards.
    parent_tab->canvas->verticalScrollBar()->setValue(0);
}

void LinkPages::showArrivedIcon(LinkTabPage* page, const QString& address, int size) {
    // A hidden page, or one drawn at another size meanwhile, shows it at its next re-draw.
    LinkEntryModel* model = page->entries_model;
    if (page->needs_render || model->awaitedIconSize() != size)
        return;
    const QList<int> rows = model->rowsAwaiting(qHash(address));
    if (rows.isEmpty())
        return;
    // If the loader no longer has the image, the rows simply keep their drawn icon.
    const std::optional<QImage> icon = m_favicons.cached(address, size);
    if (!icon)
        return;
    // size is in the screen's pixels, as the icon was asked for.
    const qreal ratio = pixelRatioOf(m_root);
    const QString key = address + QLatin1Char('/') + pixelsKey(size, ratio);
    auto found = m_faviconPixmaps.constFind(key);
    // pixmapWithin takes the logical size, so the pixels are turned back: 36 at a ratio of 1.5
    // gives 24, the icon size of the list.
    if (found == m_faviconPixmaps.constEnd())
        found = m_faviconPixmaps.insert(key, pixmapWithin(*icon, qRound(size / ratio), ratio));
    // The row must still exist, and its path, normalized as it was for the request, must give this
    // very address; a matching hash alone could put the icon on another site's row.
    for (const int row : rows)
        if (row < model->count() && normalize_url(model->row(row).path) == address)
            model->setRowIcon(row, *found);
}

void LinkPages::connect_link_view(LinkTabPage* page) {
    LinkEntryView* view = page->canvas;
    // The handlers hold the name by value and look the entry up when they run, so they see the
    // configuration of that moment and not the one the page was built with.
    const QString tab_name = page->tab_name;
    // Opens the entry drawn as a row; a copy, as opening may re-draw the tab.
    const auto openRow = [this, tab_name](int row) {
        if (const std::optional<Json> entry = shownEntry(tab_name, row))
            m_operations.open_entry(*entry);
    };
    view->setDescriptionSource([this, tab_name](int row) {
        const std::optional<Json> entry = shownEntry(tab_name, row);
        return entry ? entryDescription(*entry, is_fixed_note_entry(*entry)) : QString();
    });
    // The presses of a double click may have begun a drag. It is dropped before opening, which may
    // re-draw the tab and replace the rows.
    connect(view, &LinkEntryView::entryDoubleClicked, this, [this, openRow](int row) {
        m_reorder.clear_link_drag();
        openRow(row);
    });
    connect(view, &LinkEntryView::entryContextMenu, this, [this, tab_name](int row, const QPoint& pos) {
        if (const std::optional<Json> entry = shownEntry(tab_name, row))
            show_link_icon_context_menu(pos, tab_name, row, *entry);
    });
    connect(view, &LinkEntryView::entryButtonClicked, this,
            [this, tab_name, openRow](int row, const QString& id) {
                // The ids must match those of the view's buttons; an unknown one does nothing. A
                // direction of -1 moves the entry towards the front, 1 towards the end.
                if (id == QLatin1String("delete"))
                    m_operations.delete_link(tab_name, row);
                else if (id == QLatin1String("rename"))
                    m_operations.rename_dashboard_entry(tab_name, row);
                else if (id == QLatin1String("open"))
                    openRow(row);
                else if (id == QLatin1String("up"))
                    m_operations.move_link(tab_name, row, -1);
                else if (id == QLatin1String("down"))
                    m_operations.move_link(tab_name, row, 1);
            });
    // The keyboard takes the same paths as the mouse.
    connect(view, &LinkEntryView::openRequested, this, openRow);
    connect(view, &LinkEntryView::renameRequested, this,
            [this, tab_name](int row) { m_operations.rename_dashboard_entry(tab_name, row); });
    connect(view, &LinkEntryView::deleteRequested, this,
            [this, tab_name](int row) { m_operations.delete_link(tab_name, row); });
    connect(view, &LinkEntryView::moveRequested, this,
            [this, tab_name](int row, int direction) { m_operations.move_link(tab_name, row, direction); });
    m_reorder.bind_mouse_reorder(view, tab_name);
}

void LinkPages::showEntryInTab(const QString& tab_name, int index) {
    if (!m_tabs.tabFrame(tab_name))
        return;
    // The tab is selected before linkPage is asked, because selecting it can turn the placeholder
    // into a page. A negative index only brings the tab to the front.
    m_tabs.select_tab(tab_name);
    LinkTabPage* page = linkPage(tab_name);
    if (!page || index < 0)
        return;
    // A pending draw must be done first: the row has to exist, and render_links would undo the
    // scrolling of showEntry.
    if (page->needs_render)
        refresh_link_tab(tab_name);
    page->canvas->showEntry(index);
}

void LinkPages::show_link_icon_context_menu(const QPoint& globalPos, const QString& tab_name, int index,
                                            const Json& entry) {
    const Json* entries = tabEntries(tab_name);
    const int count = entries ? static_cast<int>(entries->size()) : 0;
    // Lives on the stack, which works because exec returns only after the menu has closed. The
    // actions hold their own copies of entry, tab name and index.
    QMenu menu(m_root);
    menu.setObjectName(QStringLiteral("entry_context_menu"));
    // Entries are matched by their visible text, so a label changed in entryContextMenuItems must
    // be changed here too, or the item silently drops out of the menu.
    for (const QString& item : entryContextMenuItems(count, index, is_fixed_note_entry(entry))) {
        if (item == MENU_SEPARATOR)
            menu.addSeparator();
        else if (item == QString::fromUtf8("Öffnen"))
            menu.addAction(item, this, [this, entry] { m_operations.open_entry(entry); });
        else if (item == QLatin1String("Umbenennen"))
            menu.addAction(item, this,
                           [this, tab_name, index] { m_operations.rename_dashboard_entry(tab_name, index); });
        else if (item == QLatin1String("Nach vorne"))
            menu.addAction(item, this,
                           [this, tab_name, index] { m_operations.move_link(tab_name, index, -1); });
        else if (item == QLatin1String("Ganz nach vorne"))
            menu.addAction(item, this, [this, tab_name, index] {
                // true moves the entry to the front edge, false in the branch further down to the
                // back.
                m_operations.move_link_to_edge(tab_name, index, true);
            });
        else if (item == QLatin1String("Nach hinten"))
            menu.addAction(item, this,
                           [this, tab_name, index] { m_operations.move_link(tab_name, index, 1); });
        else if (item == QLatin1String("Ganz nach hinten"))
            menu.addAction(item, this, [this, tab_name, index] {
                m_operations.move_link_to_edge(tab_name, index, false);
            });
        else if (item == QString::fromUtf8("Löschen"))
            menu.addAction(item, this,
                           [this, tab_name, index] { m_operations.delete_link(tab_name, index); });
    }
    menu.exec(globalPos);
}

// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <optional>

class ConfigDocument;
class EntryDrops;
class EntryOperations;
class FaviconLoader;
class LinkReorder;
class LinkTabPage;
class Platform;
class QPoint;
class QWidget;
class TabStrip;

// The pages of the link tabs in the tab strip: built when first shown, drawn from the tab's
// entries with their icons, and the clicks, keys and menus of the entries wired to the entry
// operations. Keeps the drawn file-type icons and the arrived favicons as pixmaps.
class LinkPages : public QObject {
    Q_OBJECT
public:
    // root: parent of the menus. fetchFavicons: whether website icons are asked for at all.
    LinkPages(TabStrip& tabs, ConfigDocument& config, Platform& platform, FaviconLoader& favicons,
              LinkReorder& reorder, EntryDrops& drops, EntryOperations& operations, QWidget* root,
              bool fetchFavicons, QObject* parent = nullptr);

    void create_link_tab(const QString& tab_name, const Json& entries);
    void refresh_link_tab(const QString& tab_name);
    // Builds the page of a link tab if it has not been shown yet; nullptr for other tabs.
    LinkTabPage* ensure_link_page(const QString& tab_name);
    // The tab colour as the page's outer frame.
    void colour_page(const QString& tab_key);
    void render_links(LinkTabPage* parent_tab, const Json& entries);
    void change_tab_view_mode(const QString& tab_name);
    void show_link_icon_context_menu(const QPoint& globalPos, const QString& tab_name, int index,
                                     const Json& entry);
    void enforce_note_position_zero(const QString& tab_name);
    // The icon of an entry at the given size; a null pixmap draws the text placeholder. awaited
    // gets the address of a favicon on its way.
    QPixmap get_dashboard_entry_icon(const Json& entry, int size, const QString& tab_name,
                                     QString* awaited = nullptr);
    // Puts an arrived favicon into the rows of page that wait for it, without a re-draw.
    void showArrivedIcon(LinkTabPage* page, const QString& address, int size);
    // Selects a link tab as a click does, scrolls to the entry at its drawn index and marks it for
    // a moment. index -1: the tab only.
    void showEntryInTab(const QString& tab_name, int index);

    // The entry list of a link tab; nullptr when the tab does not exist.
    const Json* tabEntries(const QString& tab_name) const;
    // The entry drawn as row `row` of a link tab (items written as text read as entries).
    std::optional<Json> shownEntry(const QString& tab_name, int row);
    LinkTabPage* linkPage(const QString& tab_name) const;

private:
    // The clicks, keys and drags of a link page's entries, wired once when the page is built.
    void connect_link_view(LinkTabPage* page);

    TabStrip& m_tabs;
    ConfigDocument& m_config;
    Platform& m_platform;
    FaviconLoader& m_favicons;
    LinkReorder& m_reorder;
    EntryDrops& m_drops;
    EntryOperations& m_operations;
    QWidget* m_root;
    bool m_fetchFavicons;
    QHash<QString, QPixmap> m_drawnIcons;     // "kind/size" -> drawn file-type icon
    QHash<QString, QPixmap> m_faviconPixmaps; // "address/size" -> arrived favicon
};

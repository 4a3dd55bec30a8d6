// SPDX-License-Identifier: MIT
#include "app/dashboard_app.h"
#include "app/entry_row_text.h"
#include "app/entry_item.h"
#include "app/link_page.h"
#include "app/theme.h"
#include "core/entry_icons.h"
#include "core/entry_rules.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/tab_rules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

struct ModeLook {
    int iconSize;
    int columns; // 0: one row per entry
    QSize tile;
    QFont nameFont;
    int wrapWidth;
};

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

// The entry's icon, or the "[ ]" placeholder in the given font size.
QLabel* iconLabel(const QPixmap& icon, int placeholderPt, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("entry_icon"));
    if (!icon.isNull()) {
        label->setPixmap(icon);
    } else {
        label->setText(QStringLiteral("[ ]"));
        QFont font(QStringLiteral("Segoe UI"), placeholderPt);
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QPushButton* rowButton(const QString& text, const char* name, QWidget* parent, int widthChars = 0) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    apply_named_style(button, NamedStyle::SmallButton);
    if (widthChars > 0)
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(QLatin1Char('0')) * widthChars + 14);
    return button;
}

} // namespace

LinkTabPage* DashboardApp::linkPage(const QString& tab_name) const {
    return qobject_cast<LinkTabPage*>(tab_frames.value(tab_name));
}

Json* DashboardApp::tabEntries(const QString& tab_name) {
    Json& tabs = config_data["tabs"];
    const auto it = tabs.find(tab_name.toStdString());
    if (it == tabs.end())
        return nullptr;
    if (!it->is_array())
        *it = Json::array();
    return &*it;
}

void DashboardApp::create_link_tab(const QString& tab_name, const Json& entries) {
    const QString color = get_tab_color(tab_name);
    auto* page = new LinkTabPage(tab_name, tab_content_container);
    page->setTabColor(color);
    tab_content_container->addWidget(page);
    tab_order << tab_name;
    tab_frames.insert(tab_name, page);
    create_tab_button(tab_name, tab_name);

    connect(page->add_link_button, &QPushButton::clicked, this, [this, tab_name] { add_link(tab_name); });
    connect(page->note_button, &QPushButton::clicked, this, [this, tab_name] { open_note_editor(tab_name); });
    page->setViewMode(viewModeOf(config_data, tab_name));
    connect(page, &LinkTabPage::viewModeChosen, this, [this, tab_name] { change_tab_view_mode(tab_name); });

    render_links(page, entries);
}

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
    config_data["settings"]["tab_view_modes"][tab_name.toStdString()] = mode.toStdString();
    save_config();
    refresh_link_tab(tab_name);
}

void DashboardApp::enforce_note_position_zero(const QString& tab_name) {
    Json* entries = tabEntries(tab_name);
    if (entries && enforceNotePositionZero(*entries))
        save_config();
}

QPixmap DashboardApp::get_dashboard_entry_icon(const Json& entry, int size, const QString& tab_name) {
    // Website favicons are not fetched yet; every entry gets its drawn (or, on Windows, shell) icon.
    Q_UNUSED(tab_name);
    const QImage image = get_default_entry_icon(entry, size, platform());
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

void DashboardApp::render_links(LinkTabPage* parent_tab, const Json& entries) {
    const QString tab_name = parent_tab->tab_name;
    const Json shown = displayEntries(entries, platform().isWindows());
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
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        for (int c = 0; c < look.columns; ++c)
            grid->setColumnStretch(c, 1);
    } else {
        list = new QVBoxLayout(content);
        list->setContentsMargins(5, 2, 5, 2);
        list->setSpacing(4);
    }

    for (int i = 0; i < count; ++i) {
        const Json& entry = shown[static_cast<size_t>(i)];
        const bool isNote = is_fixed_note_entry(entry);
        const QPixmap icon = get_dashboard_entry_icon(entry, look.iconSize, tab_name);
        auto* item = new EntryItem(i, grid != nullptr, content);
        connect(item, &EntryItem::doubleClicked, this, [this, entry] { open_entry(entry); });
        connect(item, &EntryItem::contextMenuRequested, this, [this, tab_name, i, entry](const QPoint& pos) {
            show_link_icon_context_menu(pos, tab_name, i, entry);
        });

        if (grid) {
            item->setFixedSize(look.tile);
            auto* column = new QVBoxLayout(item);
            column->setContentsMargins(4, 5, 4, 0);
            column->setSpacing(3);
            QLabel* iconWidget = iconLabel(icon, 12, item);
            iconWidget->setAlignment(Qt::AlignHCenter);
            column->addWidget(iconWidget, 0, Qt::AlignHCenter);
            auto* name = new QLabel(displayName(entry), item);
            name->setObjectName(QStringLiteral("entry_name"));
            name->setTextFormat(Qt::PlainText);
            name->setFont(look.nameFont);
            name->setWordWrap(true);
            name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            name->setFixedWidth(std::min(look.wrapWidth, look.tile.width() - 8));
            QPalette text = name->palette();
            text.setColor(QPalette::WindowText, QColor("#111827"));
            name->setPalette(text);
            column->addWidget(name, 1, Qt::AlignHCenter | Qt::AlignTop);
            item->addPassiveChild(iconWidget);
            item->addPassiveChild(name);
            grid->addWidget(item, i / look.columns, i % look.columns, Qt::AlignTop | Qt::AlignHCenter);
            grid->setRowMinimumHeight(i / look.columns, look.tile.height() + 16);
            continue;
        }

        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(0);
        auto* text = new EntryRowText(icon, displayName(entry), safe_string(entry.value("path", Json())),
                                      look.nameFont, item);
        item->addPassiveChild(text);
        row->addWidget(text, 1);

        row->addSpacing(8);
        QPushButton* remove = rowButton(QString::fromUtf8("Löschen"), "delete_button", item);
        connect(remove, &QPushButton::clicked, this, [this, tab_name, i] { delete_link(tab_name, i); });
        row->addWidget(remove);
        if (!isNote) {
            row->addSpacing(4);
            QPushButton* rename = rowButton(QStringLiteral("Umbenennen"), "rename_button", item);
            connect(rename, &QPushButton::clicked, this, [this, tab_name, i] { rename_dashboard_entry(tab_name, i); });
            row->addWidget(rename);
        }
        row->addSpacing(8);
        QPushButton* open = rowButton(QString::fromUtf8("Öffnen"), "open_button", item);
        connect(open, &QPushButton::clicked, this, [this, entry] { open_entry(entry); });
        row->addWidget(open);
        if (count >= 2 && !isNote) {
            if (i > 0) {
                row->addSpacing(4);
                QPushButton* up = rowButton(QString::fromUtf8("↑"), "up_button", item, 3);
                connect(up, &QPushButton::clicked, this, [this, tab_name, i] { move_link(tab_name, i, -1); });
                row->addWidget(up);
            }
            if (i < count - 1) {
                row->addSpacing(4);
                QPushButton* down = rowButton(QString::fromUtf8("↓"), "down_button", item, 3);
                connect(down, &QPushButton::clicked, this, [this, tab_name, i] { move_link(tab_name, i, 1); });
                row->addWidget(down);
            }
        }
        list->addWidget(item);
    }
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
    for (const QString& item : entryContextMenuItems(count, index, is_fixed_note_entry(entry))) {
        if (item == QLatin1String("-"))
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
            menu.addAction(item, this, [this, tab_name, index] { move_link_to_edge(tab_name, index, false); });
        else if (item == QString::fromUtf8("Löschen"))
            menu.addAction(item, this, [this, tab_name, index] { delete_link(tab_name, index); });
    }
    menu.exec(globalPos);
}

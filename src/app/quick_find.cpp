// SPDX-License-Identifier: MIT
#include "app/quick_find.h"
#include "core/shown_text.h"

#include "app/config_document.h"
#include "core/constants.h"
#include "core/entry_rules.h"
#include "core/platform/platform.h"
#include "core/tab_rules.h"
#include "core/user_folders.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

// The tab lists of a configuration; none when it has no such section.
const Json& tabsOf(const Json& config) {
    static const Json none = Json::object();
    const auto tabs = config.find("tabs");
    return tabs != config.end() && tabs->is_object() ? *tabs : none;
}

bool sameNotes(const QList<SearchItem>& read, const QList<SearchItem>& indexed) {
    return std::equal(read.begin(), read.end(), indexed.begin(), indexed.end(),
                      [](const SearchItem& a, const SearchItem& b) {
                          return a.tabName == b.tabName && a.path == b.path && a.text == b.text;
                      });
}

} // namespace

QuickFind::QuickFind(const ConfigDocument& config, const Platform& platform, QString documentsDir,
                     std::function<QStringList()> tabOrder, QWidget* mainWindow, QWidget* area)
    : QFrame(area->parentWidget()), m_config(config), m_platform(platform),
      m_documentsDir(std::move(documentsDir)), m_tabOrder(std::move(tabOrder)), m_mainWindow(mainWindow),
      m_area(area) {
    setObjectName(QStringLiteral("quick_find"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    m_area->installEventFilter(this);
    // The index outlives the field: an opening over 100,000 entries would take a third of a second
    // if it were made anew each time.
    connect(&m_config, &ConfigDocument::changed, this, &QuickFind::noteChange);
    hide();
}

void QuickFind::noteChange(ConfigDocument::Section section, const QString& tab) {
    switch (section) {
    case ConfigDocument::Section::Entries:
        if (tab.isEmpty())
            m_indexStale = true;
        else
            m_staleTabs.insert(tab);
        break;
    case ConfigDocument::Section::Tabs:
    case ConfigDocument::Section::Webcams:
    case ConfigDocument::Section::Document:
        m_indexStale = true;
        break;
    default:
        break; // settings, colours, view modes: nothing that is searched
    }
}

// The field and its list are made at the first opening: built at start they cost the first frame
// several milliseconds.
void QuickFind::build() {
    if (m_field)
        return;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("quick_find_field"));
    m_field->setPlaceholderText(QString::fromUtf8("Suchen …"));
    m_field->setAccessibleName(QStringLiteral("Schnellsuche"));
    m_field->setClearButtonEnabled(true);
    // Longer texts cannot match anything; the cap keeps every key press cheap.
    m_field->setMaxLength(MAX_SEARCH_LENGTH);
    column->addWidget(m_field);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("quick_find_hits"));
    m_list->setAccessibleName(QStringLiteral("Treffer"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The tab column is sized once per opening: measuring every row on every key is the slowest
    // part of a search over many entries.
    m_list->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    column->addWidget(m_list, 1);

    connect(m_field, &QLineEdit::textChanged, this, &QuickFind::runSearch);
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { activateCurrent(false); });
    m_field->installEventFilter(this);
}

void QuickFind::open() {
    build();
    if (!isVisible())
        m_focusBefore = QApplication::focusWidget();
    // Notes are files the editor writes without changing the configuration: read at each opening
    // (a new index reads them itself).
    if (!refreshIndex())
        readNotes();
    int tabColumn = 0;
    for (const QString& tab : m_tabOrder())
        tabColumn = std::max(tabColumn, m_list->fontMetrics().horizontalAdvance(textAsShown(tab)));
    m_list->header()->resizeSection(1, std::min(tabColumn + 16, 240));
    placeOverArea();
    show();
    raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    runSearch();
}

void QuickFind::close() {
    // Given back before hiding: hiding the field would hand its focus on to the next widget in the
    // chain (the settings button) as if Tab had been pressed.
    if (m_field && m_field->hasFocus()) {
        if (m_focusBefore && m_focusBefore->isVisible())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        else
            m_mainWindow->setFocus(Qt::OtherFocusReason);
    }
    hide();
    if (!m_field)
        return;
    // The index stays for the next opening, and so does what the last text matched there (the
    // opening searches that text again); notes still being read for this one are dropped.
    ++m_indexGeneration;
    m_hits.clear();
    m_list->clear();
}

void QuickFind::placeOverArea() {
    const QRect area = m_area->geometry();
    const int width = std::min(640, std::max(200, area.width() - 24));
    // As tall as the hits need, up to twelve rows; the field alone while nothing is found.
    const int rows = std::min(12, m_list->topLevelItemCount());
    const int rowHeight = m_list->topLevelItemCount() > 0
                              ? std::max(m_list->sizeHintForRow(0), m_list->fontMetrics().height())
                              : 0;
    m_list->setVisible(rows > 0);
    const QMargins margins = layout()->contentsMargins();
    int height = margins.top() + margins.bottom() + m_field->sizeHint().height();
    if (rows > 0)
        height += layout()->spacing() + rows * rowHeight + 2 * m_list->frameWidth() + 4;
    height = std::min(height, std::max(60, area.height() - 24));
    setGeometry(area.x() + (area.width() - width) / 2, area.y() + 12, width, height);
}

bool QuickFind::refreshIndex() {
    const QStringList order = m_tabOrder();
    if (m_indexStale || order != m_indexedTabs) {
        rebuildIndex();
        return true;
    }
    if (m_staleTabs.isEmpty())
        return false;
    for (int position = 0; position < m_indexedTabs.size(); ++position) {
        if (m_staleTabs.contains(m_indexedTabs.at(position)))
            rebuildTab(position);
    }
    m_staleTabs.clear();
    m_typed = {};
    return false;
}

void QuickFind::rebuildIndex() {
    m_index.clear();
    m_typed = {};
    ++m_indexGeneration;
    m_indexedTabs = m_tabOrder();
    m_tabStarts.clear();
    const bool windows = m_platform.isWindows();
    const Json& tabs = tabsOf(m_config.config_data());
    for (const QString& tab : std::as_const(m_indexedTabs)) {
        m_tabStarts << int(m_index.size());
        if (tab == WEBCAM_TAB_KEY) {
            addWebcamsToIndex(m_index, tab, m_config.config_data().value("webcams", Json::array()));
            continue;
        }
        const auto it = tabs.find(tab.toStdString());
        if (it != tabs.end())
            addTabToIndex(m_index, tab, *it, windows);
    }
    m_notesStart = int(m_index.size());
    m_indexStale = false;
    m_staleTabs.clear();
    readNotes();
}

// Replaces one link tab's segment; the segments after it (and the notes) move along.
void QuickFind::rebuildTab(int position) {
    const QString& tab = m_indexedTabs.at(position);
    if (tab == WEBCAM_TAB_KEY)
        return;
    QList<SearchItem> fresh;
    const Json& tabs = tabsOf(m_config.config_data());
    if (const auto it = tabs.find(tab.toStdString()); it != tabs.end())
        addTabToIndex(fresh, tab, *it, m_platform.isWindows());
    const int start = m_tabStarts.at(position);
    const int end = position + 1 < m_tabStarts.size() ? m_tabStarts.at(position + 1) : m_notesStart;
    const int delta = int(fresh.size()) - (end - start);
    const int common = std::min<int>(int(fresh.size()), end - start);
    for (int i = 0; i < common; ++i)
        m_index[start + i] = std::move(fresh[i]);
    if (delta > 0)
        m_index.insert(end, delta, SearchItem());
    else if (delta < 0)
        m_index.remove(start + common, -delta);
    for (int i = common; i < int(fresh.size()); ++i)
        m_index[start + i] = std::move(fresh[i]);
    for (int later = position + 1; later < m_tabStarts.size(); ++later)
        m_tabStarts[later] += delta;
    m_notesStart += delta;
}

void QuickFind::readNotes() {
    // The note the editor opens, read where it lies; no folder is made for a search.
    QList<std::pair<QString, QString>> notes; // tab, note file
    const Json& tabs = tabsOf(m_config.config_data());
    for (const QString& tab : m_tabOrder()) {
        if (tab != WEBCAM_TAB_KEY && tabs.contains(tab.toStdString()))
            notes.push_back({tab, noteFilePath(QDir(m_documentsDir).filePath(sanitize_folder_name(tab)))});
    }
    if (notes.isEmpty())
        return;
    auto* watcher = new QFutureWatcher<QList<SearchItem>>(this);
    connect(watcher, &QFutureWatcher<QList<SearchItem>>::finished, this,
            [this, watcher, generation = m_indexGeneration] {
                watcher->deleteLater();
                if (generation != m_indexGeneration)
                    return;
                const QList<SearchItem> read = watcher->result();
                if (sameNotes(read, m_index.mid(m_notesStart)))
                    return; // as at the last opening: the hits shown stay right

                // After the entries, so the hits listed keep their places in the index.
                m_index.resize(m_notesStart);
                m_index.append(read);
                m_typed = {};
                const int current = m_list->indexOfTopLevelItem(m_list->currentItem());
                const int item = current >= 0 && current < m_hits.size() ? m_hits.at(current).item : -1;
                runSearch();
                for (int row = 0; row < m_hits.size(); ++row) {
                    if (m_hits.at(row).item == item)
                        m_list->setCurrentItem(m_list->topLevelItem(row));
                }
            });
    watcher->setFuture(QtConcurrent::run([notes] {
        QList<SearchItem> read;
        for (const auto& [tab, path] : notes) {
            if (QFileInfo(path).isFile())
                addNoteToIndex(read, tab, path, readNoteFile(path, NOTE_SEARCH_MAX_BYTES).text);
        }
        return read;
    }));
}

void QuickFind::runSearch() {
    // Whatever changed since the index was made (a deleted tab, a renamed entry) is looked up anew.
    refreshIndex();
    m_hits = searchEntries(m_index, m_field->text(), MAX_HITS, &m_typed);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(m_hits.size());
    for (const SearchHit& hit : std::as_const(m_hits)) {
        const SearchItem& item = m_index.at(hit.item);
        QString label = textAsShown(item.name);
        if (item.kind == SearchItem::Kind::Webcam)
            label = QString::fromUtf8("📷 ") + label;
        else if (item.kind == SearchItem::Kind::Note)
            label = QString::fromUtf8("📝 ") + label + QStringLiteral(": ") + hit.snippet;
        auto* row = new QTreeWidgetItem({label, textAsShown(item.tabName)});
        row->setToolTip(0, textAsShown(item.path));
        row->setForeground(1, QColor("#64748B"));
        rows << row;
    }
    m_list->addTopLevelItems(rows);
    if (!rows.isEmpty())
        m_list->setCurrentItem(rows.first());
    m_list->setUpdatesEnabled(true);
    placeOverArea();
}

void QuickFind::moveCurrent(int delta) {
    const int count = m_list->topLevelItemCount();
    if (count == 0)
        return;
    const int row = std::clamp(m_list->indexOfTopLevelItem(m_list->currentItem()) + delta, 0, count - 1);
    m_list->setCurrentItem(m_list->topLevelItem(row));
    m_list->scrollToItem(m_list->currentItem());
}

bool QuickFind::stillThere(const SearchItem& item) const {
    if (!m_tabOrder().contains(item.tabName))
        return false;
    switch (item.kind) {
    case SearchItem::Kind::Link: {
        const Json* entries = m_config.entries(item.tabName);
        if (!entries)
            return false;
        const Json shown = displayEntries(*entries, m_platform.isWindows());
        return item.index >= 0 && item.index < static_cast<int>(shown.size()) &&
               shown[static_cast<std::size_t>(item.index)] == item.entry;
    }
    case SearchItem::Kind::Webcam: {
        const Json& webcams = m_config.config_data().value("webcams", Json::array());
        return webcams.is_array() && item.index >= 0 && item.index < static_cast<int>(webcams.size());
    }
    case SearchItem::Kind::Note:
        return m_config.entries(item.tabName) != nullptr;
    }
    return false;
}

void QuickFind::activateCurrent(bool showInTab) {
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= m_hits.size())
        return;
    const SearchItem item = m_index.at(m_hits.at(row).item);
    if (!stillThere(item)) {
        // Gone meanwhile: the list shows what is there now, and nothing else happens.
        rebuildIndex();
        runSearch();
        return;
    }
    close();
    // Run after the key event: the note editor and the prompts have event loops of their own.
    QTimer::singleShot(0, this, [this, item, showInTab] {
        if (showInTab)
            emit showInTabChosen(item.tabName, item.kind == SearchItem::Kind::Note ? -1 : item.index);
        else if (item.kind == SearchItem::Kind::Link)
            emit entryChosen(item.entry);
        else if (item.kind == SearchItem::Kind::Webcam)
            emit webcamChosen(item.index);
        else
            emit noteChosen(item.tabName);
    });
}

bool QuickFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area) {
        if (m_field && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            placeOverArea();
        return false;
    }
    if (watched == m_field && event->type() == QEvent::FocusOut) {
        // A click or Tab elsewhere ends the search; the focus stays where the user put it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason) {
            m_focusBefore = nullptr;
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && !m_field->hasFocus())
                    close();
            });
        }
        return false;
    }
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Down:
        moveCurrent(1);
        return true;
    case Qt::Key_Up:
        moveCurrent(-1);
        return true;
    case Qt::Key_PageDown:
        moveCurrent(10);
        return true;
    case Qt::Key_PageUp:
        moveCurrent(-10);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activateCurrent(key->modifiers() & Qt::AltModifier);
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

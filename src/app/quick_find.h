// SPDX-License-Identifier: MIT
#pragma once

#include "app/config_document.h"
#include "core/entry_search.h"
#include "core/json.h"

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>

class Platform;
class QLineEdit;
class QTreeWidget;

// The search field over the link area: finds entries of every link tab, webcams and tab notes
// as the user types, and opens the chosen one as its own button or double click would. It reads
// the configuration and the note files (those on a worker, so a huge note cannot hold up the
// window); it never changes or saves anything itself, and asks the main object to open what was
// chosen.
class QuickFind : public QFrame {
    Q_OBJECT
public:
    // area: the widget the field floats over (the page stack); tabOrder: the tab keys in button
    // order; documentsDir: where the tabs' folders (and notes) are; mainWindow takes the focus
    // back when nothing else had it.
    QuickFind(const ConfigDocument& config, const Platform& platform, QString documentsDir,
              std::function<QStringList()> tabOrder, QWidget* mainWindow, QWidget* area);

    // Shows the field with the focus in it; the previous search text stays selected.
    void open();
    void close();

    // Made at the first opening; nullptr before.
    QLineEdit* field() const { return m_field; }
    QTreeWidget* hitList() const { return m_list; }
    // The hits shown, best first.
    const QList<SearchHit>& hits() const { return m_hits; }
    const SearchItem& itemOf(const SearchHit& hit) const { return m_index.at(hit.item); }

    // Most hits listed; a longer search text narrows them down.
    static constexpr int MAX_HITS = 100;

signals:
    // The chosen hit, after the key or click that chose it has been handled.
    void entryChosen(const Json& entry);
    void webcamChosen(int index);
    void noteChosen(const QString& tab);
    // The hit shown in its tab instead (index -1: the tab alone).
    void showInTabChosen(const QString& tab, int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    // Brings the index up to the configuration: nothing while it is unchanged, the changed tabs'
    // entries where only those changed, else all of it (true then: the notes are being read anew).
    bool refreshIndex();
    void rebuildIndex();
    void rebuildTab(int position);
    void noteChange(ConfigDocument::Section section, const QString& tab);
    // Reads the tabs' notes on a worker and adds them to the index when they arrive.
    void readNotes();
    void runSearch();
    void moveCurrent(int delta);
    // Opens the current hit, or shows it in its tab.
    void activateCurrent(bool showInTab);
    // True while the hit still names the same entry in the configuration.
    bool stillThere(const SearchItem& item) const;
    void placeOverArea();

    const ConfigDocument& m_config;
    const Platform& m_platform;
    QString m_documentsDir;
    std::function<QStringList()> m_tabOrder;
    QWidget* m_mainWindow;
    QWidget* m_area;
    QLineEdit* m_field = nullptr;
    QTreeWidget* m_list = nullptr;
    // Each tab's items in tab order (a segment per tab), then the notes.
    QList<SearchItem> m_index;
    QStringList m_indexedTabs; // the tab order the index was made in
    QList<int> m_tabStarts;    // where each of those tabs' segment starts
    int m_notesStart = 0;
    bool m_indexStale = true;  // made anew at the next look
    QSet<QString> m_staleTabs; // tabs whose entries changed since
    QList<SearchHit> m_hits;
    SearchMemory m_typed;
    // Counts index rebuilds and closings: notes read for an older index are dropped.
    int m_indexGeneration = 0;
    QPointer<QWidget> m_focusBefore;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class ConfigDocument;
class LinkEntryView;
class LinkTabPage;
class QPoint;
class QWidget;

// Reordering the entries of a link tab with the mouse, and wheel scrolling of the active link tab
// from anywhere over its page. Moves are saved through ConfigDocument::dropEntry.
class LinkReorder : public QObject {
    Q_OBJECT
public:
    // root: the main window, where entries are looked up under the pointer and whose wheel events
    // are routed; activeTab: the selected tab, if any; pageOf: a tab's built link page or nullptr.
    LinkReorder(ConfigDocument& config, QWidget* root, std::function<std::optional<QString>()> activeTab,
                std::function<LinkTabPage*(const QString&)> pageOf, QObject* parent = nullptr);

private:
    struct LinkDragTarget {
        QString tab_name;
        std::optional<int> index;
        QPointer<LinkEntryView> view;
    };
    // A drag belongs to the entries the view showed when it began (view->resets() then).
    struct LinkDragPending {
        QString tab_name;
        int index;
        QPointer<LinkEntryView> view;
        int resets = 0;
    };
    struct LinkDragState {
        QString tab_name;
        int source_index;
        int target_index;
        QPointer<LinkEntryView> view;
        int resets = 0;
        int highlight_index = -1;
    };

public:
    void bind_mouse_reorder(LinkEntryView* view, const QString& tab_name);
    void begin_link_mouse_drag(const QString& tab_name, int index, LinkEntryView* view);
    void start_pending_link_drag(const QPoint& globalPos);
    void update_link_mouse_drag(const QPoint& globalPos);
    void end_link_mouse_drag(const QPoint& globalPos);
    void highlight_link_drag_target(LinkEntryView* view, int index);
    void clear_link_drag();
    // Routes the main window's wheel events to the active link tab; once, whoever asks first.
    void setup_global_link_mousewheel();
    // Scrolls the active link tab for a wheel event at a screen position; false when it does not apply.
    bool scroll_active_link_tab(const QPoint& globalPos, int delta);
    // Whether a mouse drag holds on to the tab's entries (a re-draw would replace them).
    bool linkDragHolds(const QString& tab_name) const;

    // A press that may become a drag, and the drag under way.
    const std::optional<LinkDragPending>& pending() const { return m_pending; }
    const std::optional<LinkDragState>& state() const { return m_state; }

signals:
    // A drag moved an entry of the tab and the move was saved; the tab wants a re-draw.
    void entryMoved(const QString& tab_name);
    // A drag is over, finished or not: re-draws it held back may follow.
    void dragEnded();

private:
    LinkDragTarget get_link_drag_target_from_pointer(const QPoint& globalPos) const;

    ConfigDocument& m_config;
    QWidget* m_root;
    std::function<std::optional<QString>()> m_activeTab;
    std::function<LinkTabPage*(const QString&)> m_pageOf;
    std::optional<LinkDragPending> m_pending;
    std::optional<LinkDragState> m_state;
    bool m_wheelReady = false;
};

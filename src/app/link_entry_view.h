// SPDX-License-Identifier: MIT
#pragma once

#include "app/link_entry_delegate.h"

#include <QAbstractItemView>
#include <QList>
#include <QPair>
#include <QRect>
#include <functional>
#include <optional>
#include <vector>

class LinkEntryModel;

// The entry area of one link page: a list of rows or a grid of tiles over the tab's model. Lays
// out every entry by arithmetic and paints only those in sight; the row buttons, double clicks,
// context menus, the mouse drag for reordering and the keyboard are handled here and reported.
class LinkEntryView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit LinkEntryView(QWidget* parent = nullptr);

    void setEntryModel(LinkEntryModel* model);
    LinkEntryModel* entryModel() const { return m_model; }
    // Takes a new look (view mode); the next model reset lays it out.
    void setLook(const LinkEntryDelegate::Look& look);
    const LinkEntryDelegate::Look& look() const { return m_delegate->look(); }
    bool isTileMode() const { return look().isTile(); }
    int count() const;

    // Where an entry is, in the viewport's coordinates; empty when there is none.
    QRect entryRect(int row) const;
    int rowAt(const QPoint& viewportPos) const;
    QStringList buttonTexts(int row) const;
    // A row button by its text, in the viewport's coordinates.
    QRect buttonRect(int row, const QString& text) const;
    QStringList nameLines(int row) const;
    // Entries that take part in mouse reordering: every entry but the note; in the list only with two or
    // more.
    bool isDraggable(int row) const;

    // The ring that marks the target of a running drag; thickness 0 or row -1 removes it.
    void setDragRing(int row, int thickness);
    int dragRing(int row) const { return row == m_ringRow ? m_ringThickness : 0; }
    // The move cursor while a mouse drag runs; the hover cursor otherwise.
    void setDragCursor(bool dragging);
    // Counts model resets: a drag begun before the last one holds entries that are gone.
    int resets() const { return m_resets; }
    // Forgets a press that may become a drag (the entries were replaced).
    void cancelPress();

    // For assistive technology: a row's buttons as id and text, a press of one (as by the mouse),
    // and what the entry is besides its name (asked only when a screen reader wants it).
    QList<QPair<QString, QString>> rowButtons(int row) const;
    void pressButton(int row, const QString& id);
    void setDescriptionSource(std::function<QString(int row)> source) { m_description = std::move(source); }
    QString description(int row) const { return m_description ? m_description(row) : QString(); }

    // The keyboard's entry; its mark shows only while the keyboard is used.
    int focusRow() const;
    bool focusMarkShown() const { return m_focusMarkShown; }
    // Scrolls to an entry and marks it for a moment.
    void showEntry(int row);
    int markedRow() const { return m_markedRow; }

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void keyboardSearch(const QString&) override {}

signals:
    void entryDoubleClicked(int row);
    void entryContextMenu(int row, const QPoint& globalPos);
    void entryButtonClicked(int row, const QString& id);
    // Left button on an entry (not on a button), movement with it held, and its release.
    void dragPressed(int row);
    void dragMoved(const QPoint& globalPos);
    void dragReleased(const QPoint& globalPos);
    // The release of a reported press went elsewhere (a modal window or a menu took it).
    void dragAbandoned();
    // Keyboard: Return, F2, Delete, Ctrl+Up/Down.
    void openRequested(int row);
    void renameRequested(int row);
    void deleteRequested(int row);
    void moveRequested(int row, int direction);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void reset() override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void relayout();
    void forgetHeldPress();
    void setFocusRow(int row);
    QList<LinkEntryDelegate::ButtonPlan> buttonPlans(int row) const;
    QList<LinkEntryDelegate::Button> buttons(int row) const;
    LinkEntryDelegate::State stateOf(int row) const;
    int buttonAt(int row, const QPoint& viewportPos) const;
    void setHover(int row, int button);
    void updateRow(int row);
    // Rows of the entries whose places cross the content band [top, bottom).
    std::pair<int, int> rowsIn(int top, int bottom) const;

    LinkEntryModel* m_model = nullptr;
    LinkEntryDelegate* m_delegate = nullptr;
    // Places in content coordinates (x within the viewport, y from the content's top).
    std::vector<QRect> m_places;
    int m_contentHeight = 0;
    mutable std::vector<std::optional<QStringList>> m_nameLines;
    int m_hoveredRow = -1;
    int m_hoveredButton = -1;
    int m_pressedRow = -1;
    int m_pressedButton = -1;
    int m_heldRow = -1; // left button held on an entry, not on a button
    int m_ringRow = -1;
    int m_ringThickness = 0;
    int m_markedRow = -1;
    bool m_focusMarkShown = false;
    bool m_dragCursor = false;
    int m_focusRow = -1;
    int m_resets = 0;
    std::function<QString(int)> m_description;
};

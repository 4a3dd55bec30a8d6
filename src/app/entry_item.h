// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <optional>

// One drawn entry: a list row (icon, name, path and its row buttons) or an icon tile (icon and
// wrapped name). Everything is painted by this one widget, buttons included, so that a tab with a
// thousand entries is re-drawn quickly; clicks, double clicks and right clicks are handled here.
class EntryItem : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int iconSize = 24;
        QFont nameFont;
        int wrapWidth = 0;
        QSize tileSize; // empty for a list row
    };

    EntryItem(int index, const QPixmap& icon, const QString& name, const QString& path, const Look& look,
              QWidget* parent);

    int index() const { return m_index; }
    bool isTile() const { return m_look.tileSize.isValid(); }
    const QString& name() const { return m_name; }
    const QString& path() const { return m_path; }
    bool hasIcon() const { return !m_icon.isNull(); }
    const QPixmap& icon() const { return m_icon; }

    // Row buttons, left to right; each has a text shown and an id reported when clicked.
    void addButton(const QString& id, const QString& text, int spaceBefore, int minWidthChars = 0);
    QStringList buttonTexts() const;
    // Where a button is, in this widget's coordinates (empty when there is none).
    QRect buttonRect(const QString& text) const;

    QColor ringColor() const { return m_ring; }

    // A tile's name as drawn: wrapped at word boundaries (inside a word only where the word alone
    // is too wide), as many whole lines as fit; when text is left over, the last line ends in "…".
    QStringList nameLines() const;
    static QStringList wrapName(const QString& name, const QFont& font, int width, int height);

    // Makes the entry draggable for reordering: its marks name the tab and index.
    void setDragMarks(const QString& tabName);
    bool isDraggable() const { return m_draggable; }
    // The 2 px ring that marks the target of a running drag; 0 removes it.
    void setDragRing(int thickness);
    int dragRing() const { return m_dragRing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void doubleClicked();
    void contextMenuRequested(const QPoint& globalPos);
    void buttonClicked(const QString& id);
    // Left button on the entry (not on a button), movement with it held, and its release.
    void dragPressed();
    void dragMoved(const QPoint& globalPos);
    void dragReleased(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Button {
        QString id;
        QString text;
        int spaceBefore;
        int width;
        QRect rect;
    };

    int buttonAt(const QPoint& pos) const;
    void layoutButtons();
    void paintRow(QPainter& painter);
    void paintTile(QPainter& painter);
    int headerHeight() const;
    int nameTop() const;
    int nameWrapWidth() const;

    int m_index;
    QPixmap m_icon;
    QString m_name;
    QString m_path;
    Look m_look;
    QColor m_ring;
    QList<Button> m_buttons;
    int m_hoveredButton = -1;
    int m_pressedButton = -1;
    bool m_draggable = false;
    bool m_leftHeld = false;
    int m_dragRing = 0;
    mutable std::optional<QStringList> m_nameLines;
};

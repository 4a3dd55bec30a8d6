// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractItemDelegate>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <functional>

// Paints one entry of a link page: a list row (icon, name, path and its row buttons) or an icon
// tile (icon and wrapped name), with the drag ring, the hover ring of a tile and the keyboard mark.
class LinkEntryDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    struct Look {
        int iconSize = 24;
        int columns = 0; // 0: one row per entry
        QSize tileSize;  // empty for list rows
        QFont nameFont;
        int wrapWidth = 0;
        bool isTile() const { return columns > 0; }
    };
    // A row button, in the row's own coordinates.
    struct Button {
        QString id;
        QString text;
        QRect rect;
    };
    // What the view knows about one entry beyond its data.
    struct State {
        QList<Button> buttons;
        int hoveredButton = -1;
        int pressedButton = -1;
        bool tileHovered = false;
        int dragRing = 0;
        bool focusMark = false;
        QStringList nameLines;
    };
    // Asks the view for the state of a row while painting it.
    using StateSource = std::function<State(int row)>;

    explicit LinkEntryDelegate(QObject* parent = nullptr);
    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    void setStateSource(StateSource source) { m_state = std::move(source); }

    // The height of a list row with this icon (tiles have the fixed tile size).
    int rowHeight(const QPixmap& icon) const;
    struct ButtonPlan {
        QString id;
        QString text;
        int spaceBefore;
        int minWidthChars;
    };
    // The buttons of a row of the given size, laid out from its right end.
    static QList<Button> layoutButtons(const QList<ButtonPlan>& plans, const QSize& size);
    // Where a tile's name starts and how much room it has.
    int nameTop(const QPixmap& icon) const;
    int nameWrapWidth() const;
    QStringList tileNameLines(const QString& name, const QPixmap& icon) const;

    // A tile's name as drawn: wrapped at word boundaries (inside a word only where the word alone
    // is too wide), as many whole lines as fit; when text is left over, the last line ends in "…".
    static QStringList wrapName(const QString& name, const QFont& font, int width, int height);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QPixmap& icon,
                  const QString& name, const QString& path, const State& state) const;
    void paintTile(QPainter& painter, const QRect& rect, const QPixmap& icon, const State& state) const;
    int headerHeight(const QPixmap& icon) const;

    Look m_look;
    int m_nameHeight = 0; // of the look's name font
    StateSource m_state;
};

// SPDX-License-Identifier: MIT
#include "app/entry_item.h"

#include "ui/emoji_text.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace {

// Paddings of a list row and of a small row button.
constexpr int kRowPadX = 12;
constexpr int kRowPadY = 10;
constexpr int kIconGap = 8;
constexpr int kLineGap = 4;
constexpr int kButtonPadX = 7;
constexpr int kButtonPadY = 4;
// Drawn in place of the icon when the pixmap is null; iconBox measures the same text, so the
// layout keeps room for it.
const QString kPlaceholder = QStringLiteral("[ ]");

// Used both to measure the placeholder in iconBox and to draw it; the two must agree or the text
// is cut off.
QFont placeholderFont(bool tile) {
    QFont font(QStringLiteral("Segoe UI"), tile ? 12 : 10);
    font.setBold(true);
    return font;
}

QFont pathFont() {
    return QFont(QStringLiteral("Segoe UI"), 9);
}
QFont buttonFont() {
    return QFont(QStringLiteral("Segoe UI"), 9);
}

// The space the icon takes in layout units. A pixmap of 48 device pixels at a ratio of 2 counts as
// 24, so rows and tiles keep their proportions on scaled screens.
QSize iconBox(const QPixmap& icon, bool tile) {
    if (!icon.isNull())
        return icon.deviceIndependentSize().toSize();
    const QFontMetrics metrics(placeholderFont(tile));
    return {metrics.horizontalAdvance(kPlaceholder), metrics.height()};
}

void paintDragRing(QPainter& painter, const QRect& area, int thickness) {
    if (thickness <= 0)
        return;
    QPen pen(QColor("#64748B"));
    pen.setWidth(thickness);
    // Mitred joins keep the corners of the ring square.
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const int inset = thickness / 2;
    painter.drawRect(area.adjusted(inset, inset, -inset - 1 + thickness % 2, -inset - 1 + thickness % 2));
}
} // namespace

EntryItem::EntryItem(int index, const QPixmap& icon, const QString& name, const QString& path,
                     const Look& look, QWidget* parent)
    : QWidget(parent), m_index(index), m_icon(icon), m_name(name), m_path(path), m_look(look),
      m_ring(Qt::white) {
    setObjectName(isTile() ? QStringLiteral("entry_tile") : QStringLiteral("entry_row"));
    // Qt no longer clears the background before painting, so paintEvent must fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events arrive only while a mouse button is held, and row buttons
    // would not light up on hover.
    setMouseTracking(true);
    if (isTile()) {
        setFixedSize(look.tileSize);
        setCursor(Qt::PointingHandCursor);
    } else {
        // A row stretches with the list, while its height stays at what sizeHint gives.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The row may elide the path, so the tooltip carries it in full.
        setToolTip(path);
    }
}

// Appends a button and places all of them again, since they are aligned to the right edge and a
// new last one pushes the others left. The width is fixed here: a text of 40 px gives 40 + 2 * 7 +
// 4 = 58.
void EntryItem::addButton(const QString& id, const QString& text, int spaceBefore, int minWidthChars) {
    const QFontMetrics metrics(buttonFont());
    int width = metrics.horizontalAdvance(text) + 2 * kButtonPadX + 4;
    // minWidthChars is a lower bound in digit widths. With digits of 6 px and a value of 8, the
    // button gets at least 8 * 6 + 14 = 62 px, even if its text needs only 58.
    if (minWidthChars > 0)
        width =
            std::max(width, metrics.horizontalAdvance(QLatin1Char('0')) * minWidthChars + 2 * kButtonPadX);
    m_buttons.append({id, text, spaceBefore, width, {}});
    layoutButtons();
    updateGeometry();
}

QStringList EntryItem::buttonTexts() const {
    QStringList texts;
    for (const Button& button : m_buttons)
        texts << button.text;
    return texts;
}

// Looks the button up by its shown text, not its id; where two share a text, the leftmost is
// returned.
QRect EntryItem::buttonRect(const QString& text) const {
    for (const Button& button : m_buttons) {
        if (button.text == text)
            return button.rect;
    }
    return {};
}

// The first line of a row is as tall as the taller of icon and name; both are centred in it.
int EntryItem::headerHeight() const {
    return std::max(iconBox(m_icon, false).height(), QFontMetrics(m_look.nameFont).height());
}

// For a row, the path does not count towards the width, because paintRow elides it to whatever
// room there is. The 8 px before the buttons is the same gap that paintRow leaves.
QSize EntryItem::sizeHint() const {
    if (isTile())
        return m_look.tileSize;
    int buttons = 0;
    for (const Button& button : m_buttons)
        buttons += button.spaceBefore + button.width;
    const int text =
        iconBox(m_icon, false).width() + kIconGap + QFontMetrics(m_look.nameFont).horizontalAdvance(m_name);
    const int height = headerHeight() + kLineGap + QFontMetrics(pathFont()).height();
    return {2 * kRowPadX + text + 8 + buttons, 2 * kRowPadY + height};
}

QSize EntryItem::minimumSizeHint() const {
    if (isTile())
        return m_look.tileSize;
    // A width of 0 lets the list shrink a row below its hint; the texts are then elided. The
    // height is not given up.
    return {0, sizeHint().height()};
}

// Works from the right edge leftwards. In a row 400 px wide with buttons of 50 and 60 px and 6 px
// before the second, the second starts at 388 - 60 = 328 and the first at 328 - 6 - 50 = 272.
// Painting and hit testing both use these rectangles, so they must be renewed whenever the size or
// the buttons change.
void EntryItem::layoutButtons() {
    const int buttonHeight = QFontMetrics(buttonFont()).height() + 2 * kButtonPadY + 4;
    int right = width() - kRowPadX;
    for (qsizetype i = m_buttons.size() - 1; i >= 0; --i) {
        Button& button = m_buttons[i];
        button.rect = QRect(right - button.width, (height() - buttonHeight) / 2, button.width, buttonHeight);
        right -= button.width + button.spaceBefore;
    }
}

void EntryItem::resizeEvent(QResizeEvent* event) {
    layoutButtons();
    QWidget::resizeEvent(event);
}

void EntryItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Covers every pixel, as the opaque paint attribute set in the constructor demands.
    painter.fillRect(rect(), Qt::white);
    if (isTile())
        paintTile(painter);
    else
        paintRow(painter);
    // Comes last so that the ring lies over the content of the row or tile.
    paintDragRing(painter, rect(), m_dragRing);
}

void EntryItem::paintRow(QPainter& painter) {
    const int header = headerHeight();
    const QSize icon = iconBox(m_icon, false);
    int x = kRowPadX;
    const int top = kRowPadY;
    if (m_icon.isNull()) {
        painter.setFont(placeholderFont(false));
        painter.setPen(QColor("#111827"));
        painter.drawText(QRect(x, top, icon.width(), header), Qt::AlignLeft | Qt::AlignVCenter, kPlaceholder);
    } else {
        painter.drawPixmap(x, top + (header - icon.height()) / 2, m_icon);
    }
    // The texts end 8 px before the first button, or at the right padding when there are none. In
    // a very narrow row this can fall left of the text start, hence the clamping to 0 below.
    const int textRight = m_buttons.isEmpty() ? width() - kRowPadX : m_buttons.first().rect.left() - 8;
    x += icon.width() + kIconGap;
    painter.setPen(QColor("#111827"));
    const QFontMetrics nameMetrics(m_look.nameFont);
    drawEmojiText(
        painter, QRect(x, top, std::max(0, textRight - x), header), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(m_name, Qt::ElideRight, std::max(0, textRight - x)), m_look.nameFont);
    painter.setPen(QColor("#64748B"));
    const QFontMetrics pathMetrics(pathFont());
    // The path starts at the left padding, under the icon, so it has more room than the name.
    const int pathWidth = std::max(0, textRight - kRowPadX);
    drawEmojiText(painter, QRect(kRowPadX, top + header + kLineGap, pathWidth, pathMetrics.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, pathMetrics.elidedText(m_path, Qt::ElideRight, pathWidth),
                  pathFont());

    painter.setFont(buttonFont());
    for (int i = 0; i < m_buttons.size(); ++i) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.rect = m_buttons[i].rect;
        option.text = m_buttons[i].text;
        option.fontMetrics = QFontMetrics(buttonFont());
        // Assigned rather than added to, because initFrom describes the whole widget: its
        // mouse-over flag would light up every button at once.
        option.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (i == m_hoveredButton)
            option.state |= QStyle::State_MouseOver;
        // Looks pressed only while the pointer is still on it, which matches mouseReleaseEvent:
        // letting go elsewhere does not click.
        if (i == m_pressedButton && i == m_hoveredButton)
            option.state |= QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    }
}

void EntryItem::paintTile(QPainter& painter) {
    const QSize icon = iconBox(m_icon, true);
    const int iconTop = 5;
    if (m_icon.isNull()) {
        painter.setFont(placeholderFont(true));
        painter.setPen(QColor("#111827"));
        painter.drawText(QRect(0, iconTop, width(), icon.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                         kPlaceholder);
    } else {
        painter.drawPixmap((width() - icon.width()) / 2, iconTop, m_icon);
    }
    const int wrap = nameWrapWidth();
    const int lineHeight = QFontMetrics(m_look.nameFont).height();
    painter.setPen(QColor("#111827"));
    // Keeps the name off the outermost pixel on each side, where the ring is drawn.
    painter.setClipRect(QRect(1, 1, width() - 2, height() - 2));
    int y = nameTop();
    for (const QString& line : nameLines()) {
        drawEmojiText(painter, QRect((width() - wrap) / 2, y, wrap, lineHeight),
                      Qt::AlignHCenter | Qt::AlignTop, line, m_look.nameFont);
        y += lineHeight;
    }
    // The clip must be lifted first, or the ring would be cut away entirely.
    painter.setClipping(false);
    painter.setPen(m_ring);
    // A 1 px outline reaches one pixel past the width and height given to drawRect, so both are
    // reduced by one to stay inside the tile.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Icon top margin, icon and a gap of 3 px. The 5 must match iconTop in paintTile.
int EntryItem::nameTop() const {
    return 5 + iconBox(m_icon, true).height() + 3;
}

int EntryItem::nameWrapWidth() const {
    // Leaves at least 4 px of the tile's width free, even if the look asks for wider lines.
    return std::min(m_look.wrapWidth, m_look.tileSize.width() - 4);
}

QStringList EntryItem::nameLines() const {
    if (!isTile())
        return {m_name};
    // Wrapping is done once, on first use, and kept. Name, icon and look are set only in the
    // constructor; code that changes one of them later must also reset this cache.
    if (!m_nameLines) {
        // Inside the 1 px ring.
        const int room = m_look.tileSize.height() - 1 - nameTop();
        m_nameLines = wrapName(m_name, m_look.nameFont, nameWrapWidth(), room);
    }
    return *m_nameLines;
}

// Breaks the name with a text layout and keeps the lines that fit whole. A height below one line
// gives an empty list, without an ellipsis.
QStringList EntryItem::wrapName(const QString& name, const QFont& font, int width, int height) {
    QTextLayout layout(name, font);
    layout.setFormats(emojiFormats(name));
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Lines are drawn one font height apart.
    const int lineHeight = QFontMetrics(font).height();
    QStringList lines;
    bool leftOver = false;
    int y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before textLength is
        // read.
        line.setLineWidth(width);
        // The layout still has text for this line but there is no room for it, so the last line
        // kept needs an ellipsis.
        if (y + lineHeight > height) {
            leftOver = true;
            break;
        }
        line.setPosition(QPointF(0, y));
        y += lineHeight;
        QString text = name.mid(line.textStart(), line.textLength());
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        lines << text;
    }
    layout.endLayout();
    if (!leftOver || lines.isEmpty())
        return lines;
    // The last whole line says that more follows; whole characters give way to the ellipsis.
    const QString ellipsis = QString::fromUtf8("…");
    QString last = lines.last();
    // Shortens the line until it fits together with the ellipsis. If nothing fits, the ellipsis
    // stands alone.
    while (!last.isEmpty() && emojiTextWidth(last + ellipsis, font) > width) {
        // Cuts at grapheme boundaries, so an emoji or accented letter made of several code units
        // is never split.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, last);
        graphemes.toEnd();
        // toPreviousBoundary gives -1 when there is none; the clamp turns that into an empty text.
        last.truncate(std::max<qsizetype>(0, graphemes.toPreviousBoundary()));
        while (!last.isEmpty() && last.back().isSpace())
            last.chop(1);
    }
    lines.last() = last + ellipsis;
    return lines;
}

// The marks are dynamic properties, readable through a plain QWidget pointer. The mouse handlers
// here do not check m_draggable: the drag signals are sent either way.
void EntryItem::setDragMarks(const QString& tabName) {
    m_draggable = true;
    setProperty("_dashboard_link_drag_tab", tabName);
    setProperty("_dashboard_link_drag_index", m_index);
}

void EntryItem::setDragRing(int thickness) {
    m_dragRing = thickness;
    update();
}

// Returns the position in m_buttons, or -1 for a point outside all of them.
int EntryItem::buttonAt(const QPoint& pos) const {
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].rect.contains(pos))
            return i;
    }
    return -1;
}

void EntryItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressedButton = buttonAt(event->position().toPoint());
        // A press on a button returns before m_leftHeld is set, so it can never start a drag.
        if (m_pressedButton >= 0) {
            update(m_buttons[m_pressedButton].rect);
            event->accept();
            return;
        }
        m_leftHeld = true;
        event->accept();
        emit dragPressed();
        return;
    }
    QWidget::mousePressEvent(event);
}

void EntryItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressedButton >= 0) {
        const int pressed = m_pressedButton;
        // Cleared before the signal, so that the state is already settled when the handler runs.
        m_pressedButton = -1;
        update();
        event->accept();
        if (buttonAt(event->position().toPoint()) == pressed)
            emit buttonClicked(m_buttons[pressed].id); // last: the handler re-draws the tab
        return;
    }
    if (event->button() == Qt::LeftButton && m_leftHeld) {
        m_leftHeld = false;
        event->accept();
        emit dragReleased(event->globalPosition().toPoint()); // last: the handler may re-draw
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void EntryItem::mouseMoveEvent(QMouseEvent* event) {
    // While the entry itself is held, movement is reported as a drag and the hover state stays as
    // it is.
    if (m_leftHeld && (event->buttons() & Qt::LeftButton)) {
        emit dragMoved(event->globalPosition().toPoint());
        return;
    }
    const int hovered = buttonAt(event->position().toPoint());
    // Repaints only when the pointer enters or leaves a button, not on every move.
    if (hovered != m_hoveredButton) {
        m_hoveredButton = hovered;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void EntryItem::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this instead of the second press. On the entry, m_leftHeld therefore stays false
    // and the release that follows reports no drag.
    if (event->button() == Qt::LeftButton && buttonAt(event->position().toPoint()) < 0) {
        event->accept();
        emit doubleClicked();
        return;
    }
    // The base class passes the event on to mousePressEvent, so the second of two quick clicks on
    // a row button counts as well.
    QWidget::mouseDoubleClickEvent(event);
}

void EntryItem::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    emit contextMenuRequested(event->globalPos());
}

void EntryItem::enterEvent(QEnterEvent* event) {
    if (isTile()) {
        m_ring = QColor("#94A3B8");
        update();
    }
    QWidget::enterEvent(event);
}

void EntryItem::leaveEvent(QEvent* event) {
    // No move event arrives once the pointer is outside, so the highlighted button has to be
    // cleared here.
    m_hoveredButton = -1;
    if (isTile())
        m_ring = Qt::white;
    update();
    QWidget::leaveEvent(event);
}

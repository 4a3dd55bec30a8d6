// SPDX-License-Identifier: MIT
#include "app/link_entry_delegate.h"
#include "core/shown_text.h"

#include "app/link_entry_model.h"
#include "ui/emoji_text.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace {

// Paddings of a list row and of a small row button.
constexpr int kRowPadX = 12;
// List rows use this padding above and below; rowHeight() adds it twice and paintRow() starts
// drawing at it, so both have to keep using the same constants or the text leaves its row.
constexpr int kRowPadY = 10;
constexpr int kIconGap = 8;
constexpr int kLineGap = 4;
constexpr int kButtonPadX = 7;
constexpr int kButtonPadY = 4;
const QString kPlaceholder = QStringLiteral("[ ]");

// Both fonts are function statics, built on the first call and not at program start, because a
// QFont needs the application object to exist. A tile draws the placeholder at 12 pt, a row at 10
// pt.
const QFont& placeholderFont(bool tile) {
    static const QFont fonts[2] = {[] {
                                       QFont font(QStringLiteral("Segoe UI"), 10);
                                       font.setBold(true);
                                       return font;
                                   }(),
                                   [] {
                                       QFont font(QStringLiteral("Segoe UI"), 12);
                                       font.setBold(true);
                                       return font;
                                   }()};
    return fonts[tile ? 1 : 0];
}

const QFont& pathFont() {
    static const QFont font(QStringLiteral("Segoe UI"), 9);
    return font;
}
const QFont& buttonFont() {
    static const QFont font(QStringLiteral("Segoe UI"), 9);
    return font;
}

// The room the icon takes, in layout pixels: a 48 px pixmap with a device pixel ratio of 2 counts
// as 24. A null pixmap takes the measured size of the placeholder text, so callers lay out both
// cases the same way.
QSize iconBox(const QPixmap& icon, bool tile) {
    if (!icon.isNull())
        return icon.deviceIndependentSize().toSize();
    static const QSize boxes[2] = {{QFontMetrics(placeholderFont(false)).horizontalAdvance(kPlaceholder),
                                    QFontMetrics(placeholderFont(false)).height()},
                                   {QFontMetrics(placeholderFont(true)).horizontalAdvance(kPlaceholder),
                                    QFontMetrics(placeholderFont(true)).height()}};
    return boxes[tile ? 1 : 0];
}

void paintRing(QPainter& painter, const QRect& area, int thickness, const QColor& color) {
    // Zero means no ring, which lets paint() pass an entry's drag ring without checking it first.
    if (thickness <= 0)
        return;
    QPen pen(color);
    pen.setWidth(thickness);
    // The default join would bevel the corners of a thick ring; the miter keeps them square.
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves inwards by half the thickness to keep the
    // left and top lines inside the area.
    const int inset = thickness / 2;
    painter.drawRect(area.adjusted(inset, inset, -inset - 1 + thickness % 2, -inset - 1 + thickness % 2));
}

} // namespace

// Passing the default look through setLook() fills m_nameHeight, so row heights can be asked for
// before a look was chosen.
LinkEntryDelegate::LinkEntryDelegate(QObject* parent) : QAbstractItemDelegate(parent) {
    setLook(m_look);
}

// The name height is derived from the look's font and has to change together with it. Keeping it
// spares a font measurement for every row the view lays out.
void LinkEntryDelegate::setLook(const Look& look) {
    m_look = look;
    m_nameHeight = QFontMetrics(m_look.nameFont).height();
}

// The first band of a row is as high as the taller of icon and name: a 24 px icon beside a 17 px
// name gives 24. paintRow() centres both in it.
int LinkEntryDelegate::headerHeight(const QPixmap& icon) const {
    return std::max(iconBox(icon, false).height(), m_nameHeight);
}

// For a 24 px header and a 15 px path line this gives 2 * 10 + 24 + 4 + 15 = 63. paintRow() draws
// with the same parts, so a change here needs the same change there.
int LinkEntryDelegate::rowHeight(const QPixmap& icon) const {
    static const int pathHeight = QFontMetrics(pathFont()).height();
    return 2 * kRowPadY + headerHeight(icon) + kLineGap + pathHeight;
}

// Works from the last plan to the first, so the last one sits at the right edge and the first ends
// up leftmost. In a row 500 px wide the right limit starts at 488; a last button 30 px wide with
// spaceBefore 4 starts at 458, and the one before it ends at the new limit of 454.
QList<LinkEntryDelegate::Button> LinkEntryDelegate::layoutButtons(const QList<ButtonPlan>& plans,
                                                                  const QSize& size) {
    const QFontMetrics metrics(buttonFont());
    const int buttonHeight = metrics.height() + 2 * kButtonPadY + 4;
    QList<Button> buttons(plans.size());
    int right = size.width() - kRowPadX;
    for (qsizetype i = plans.size() - 1; i >= 0; --i) {
        const ButtonPlan& plan = plans[i];
        int width = metrics.horizontalAdvance(plan.text) + 2 * kButtonPadX + 4;
        // The minimum is counted in widths of the digit 0, so short texts get equal buttons: with
        // 6 px digits and a minimum of 3, an 8 px arrow grows from 26 to 32 px.
        if (plan.minWidthChars > 0)
            width = std::max(width, metrics.horizontalAdvance(QLatin1Char('0')) * plan.minWidthChars +
                                        2 * kButtonPadX);
        // Each button keeps the index of its plan, although they are placed backwards; the hovered
        // and pressed numbers in State count in this order.
        buttons[i] = {plan.id, plan.text,
                      QRect(right - width, (size.height() - buttonHeight) / 2, width, buttonHeight)};
        right -= width + plan.spaceBefore;
    }
    return buttons;
}

// The 5 px above the icon are the same as iconTop in paintTile(), and 3 px separate icon and name:
// a 48 px icon puts the name at 56.
int LinkEntryDelegate::nameTop(const QPixmap& icon) const {
    return 5 + iconBox(icon, true).height() + 3;
}

// The look's wrap width, but with at least 2 px left free on each side of the tile: 100 asked for
// in a 96 px tile becomes 92.
int LinkEntryDelegate::nameWrapWidth() const {
    return std::min(m_look.wrapWidth, m_look.tileSize.width() - 4);
}

// A tile 120 px high with a 48 px icon leaves 120 - 1 - 56 = 63 px, enough for three lines of 17
// px. The result depends on the look and the icon, so lines kept by a caller go stale when either
// changes.
QStringList LinkEntryDelegate::tileNameLines(const QString& name, const QPixmap& icon) const {
    // Inside the 1 px ring.
    const int room = m_look.tileSize.height() - 1 - nameTop(icon);
    return wrapName(name, m_look.nameFont, nameWrapWidth(), room);
}

QSize LinkEntryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    if (m_look.isTile())
        return m_look.tileSize;
    // The width stays 0 because a row has none of its own; the view stretches it to the viewport.
    return {0, rowHeight(index.data(Qt::DecorationRole).value<QPixmap>())};
}

void LinkEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The row is read straight from the entry model, not through data(), so an index of another
    // model, such as a proxy, paints nothing.
    const auto* model = qobject_cast<const LinkEntryModel*>(index.model());
    if (!model)
        return;
    const LinkEntryModel::Row& row = model->row(index.row());
    // Without a state source the entry is painted plain: no buttons, no rings and, for a tile, no
    // name lines.
    const State state = m_state ? m_state(index.row()) : State();
    painter->save();
    // From here on everything is drawn in the entry's own coordinates, the ones the button
    // rectangles use. The restore() at the end takes back the shift and the clip before the next
    // entry is painted.
    painter->translate(option.rect.topLeft());
    const QRect local(QPoint(0, 0), option.rect.size());
    painter->setClipRect(local);
    painter->fillRect(local, Qt::white);
    if (m_look.isTile())
        paintTile(*painter, local, row.icon, state);
    else
        paintRow(*painter, option, row.icon, row.name, textAsShown(row.path), state);
    // The keyboard's mark sits inside the place of the drag ring, which wins.
    if (state.focusMark && state.dragRing <= 0)
        paintRing(*painter, local, 2, QColor("#2563EB"));
    paintRing(*painter, local, state.dragRing, QColor("#64748B"));
    painter->restore();
}

// Draws the icon and the name in the header band and the path below it, then the buttons at the
// places already worked out in the state. Both texts are shortened to end before the buttons.
void LinkEntryDelegate::paintRow(QPainter& painter, const QStyleOptionViewItem& option,
                                 const QPixmap& iconPixmap, const QString& name, const QString& path,
                                 const State& state) const {
    const int width = option.rect.width();
    const int header = headerHeight(iconPixmap);
    const QSize icon = iconBox(iconPixmap, false);
    int x = kRowPadX;
    const int top = kRowPadY;
    if (iconPixmap.isNull()) {
        painter.setFont(placeholderFont(false));
        painter.setPen(QColor("#111827"));
        painter.drawText(QRect(x, top, icon.width(), header), Qt::AlignLeft | Qt::AlignVCenter, kPlaceholder);
    } else {
        painter.drawPixmap(x, top + (header - icon.height()) / 2, iconPixmap);
    }
    // The first button is the leftmost one, so it limits the text: if it starts at 300, the text
    // ends at 292. Without buttons only the row's padding is kept.
    const int textRight = state.buttons.isEmpty() ? width - kRowPadX : state.buttons.first().rect.left() - 8;
    x += icon.width() + kIconGap;
    painter.setPen(QColor("#111827"));
    const QFontMetrics nameMetrics(m_look.nameFont);
    // In a very narrow row the buttons may reach over the start of the name; the width is then
    // held at 0 and does not turn negative.
    drawEmojiText(painter, QRect(x, top, std::max(0, textRight - x), header),
                  Qt::AlignLeft | Qt::AlignVCenter,
                  nameMetrics.elidedText(name, Qt::ElideRight, std::max(0, textRight - x)), m_look.nameFont);
    painter.setPen(QColor("#64748B"));
    const QFontMetrics pathMetrics(pathFont());
    // The path starts under the icon, not under the name, so its width is counted from the row's
    // padding.
    const int pathWidth = std::max(0, textRight - kRowPadX);
    drawEmojiText(painter, QRect(kRowPadX, top + header + kLineGap, pathWidth, pathMetrics.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, pathMetrics.elidedText(path, Qt::ElideRight, pathWidth),
                  pathFont());

    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    // The buttons are drawn by the widget's style; without a widget the row ends with its texts.
    if (!style)
        return;
    painter.setFont(buttonFont());
    for (int i = 0; i < state.buttons.size(); ++i) {
        QStyleOptionButton button;
        // This fills the rectangle, state and font metrics from the whole view, so the button's
        // own values have to be set after it.
        button.initFrom(widget);
        button.rect = state.buttons[i].rect;
        button.text = state.buttons[i].text;
        button.fontMetrics = QFontMetrics(buttonFont());
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (i == state.hoveredButton)
            button.state |= QStyle::State_MouseOver;
        // A pressed button looks sunken only while the pointer is over it; moving off shows that
        // letting go there will not click.
        if (i == state.pressedButton && i == state.hoveredButton)
            button.state |= QStyle::State_Sunken;
        style->drawControl(QStyle::CE_PushButton, &button, &painter, widget);
    }
}

// Takes the name already wrapped in state.nameLines and only places the lines; the wrapping is too
// costly to repeat on every paint.
void LinkEntryDelegate::paintTile(QPainter& painter, const QRect& rect, const QPixmap& iconPixmap,
                                  const State& state) const {
    const QSize icon = iconBox(iconPixmap, true);
    const int iconTop = 5;
    const int width = rect.width();
    if (iconPixmap.isNull()) {
        painter.setFont(placeholderFont(true));
        painter.setPen(QColor("#111827"));
        painter.drawText(QRect(0, iconTop, width, icon.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                         kPlaceholder);
    } else {
        painter.drawPixmap((width - icon.width()) / 2, iconTop, iconPixmap);
    }
    const int wrap = nameWrapWidth();
    const int lineHeight = QFontMetrics(m_look.nameFont).height();
    painter.setPen(QColor("#111827"));
    // Keeps the name off the outermost pixel, where the hover outline goes. This replaces the clip
    // set in paint(), so it has to be widened again before the outline is drawn.
    painter.setClipRect(QRect(1, 1, width - 2, rect.height() - 2));
    int y = nameTop(iconPixmap);
    for (const QString& line : state.nameLines) {
        // The wrap box is centred in the tile: 92 px in a 100 px tile starts at 4.
        drawEmojiText(painter, QRect((width - wrap) / 2, y, wrap, lineHeight),
                      Qt::AlignHCenter | Qt::AlignTop, line, m_look.nameFont);
        y += lineHeight;
    }
    painter.setClipRect(rect);
    painter.setPen(state.tileHovered ? QColor("#94A3B8") : QColor(Qt::white));
    painter.setBrush(Qt::NoBrush);
    // A 1 px outline covers one pixel more than the rectangle's size, hence the -1 at the right
    // and bottom.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// Lets QTextLayout break the name and keeps lines until the next one would not fit whole: at 17 px
// a line, a height of 40 takes two lines, as a third would end at 51. If text remains, the last
// kept line is shortened for the ellipsis.
QStringList LinkEntryDelegate::wrapName(const QString& name, const QFont& font, int width, int height) {
    QTextLayout layout(name, font);
    // The formats take part in measuring, so they have to be set before the layout begins.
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
        line.setLineWidth(width);
        // The line has already been created here, so reaching this point without room proves that
        // some text remains.
        if (y + lineHeight > height) {
            leftOver = true;
            break;
        }
        line.setPosition(QPointF(0, y));
        y += lineHeight;
        // The space at a break belongs to the line before it; it is cut off so that it neither
        // counts when the line is centred nor stands before the ellipsis.
        QString text = name.mid(line.textStart(), line.textLength());
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        lines << text;
    }
    layout.endLayout();
    // If not even one line fits, the list is empty and there is no last line to carry an ellipsis.
    if (!leftOver || lines.isEmpty())
        return lines;
    // The last whole line says that more follows; whole characters give way to the ellipsis.
    const QString ellipsis = QString::fromUtf8("…");
    QString last = lines.last();
    while (!last.isEmpty() && emojiTextWidth(last + ellipsis, font) > width) {
        // Cuts one whole visible character per pass, so an emoji made of several code units is
        // never split. The loop ends at the latest with an empty text, which leaves the ellipsis
        // alone.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, last);
        graphemes.toEnd();
        last.truncate(std::max<qsizetype>(0, graphemes.toPreviousBoundary()));
        while (!last.isEmpty() && last.back().isSpace())
            last.chop(1);
    }
    lines.last() = last + ellipsis;
    return lines;
}

// SPDX-License-Identifier: MIT
#include "ui/clickable_label.h"

#include "ui/emoji_text.h"
#include "ui/focus_ring.h"
#include "ui/pressable_accessible.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>

namespace {

// Draws and measures a focusable plain-text label without QLabel's focus handling, and turns mouse
// and key presses into signals. drawnAsPlainLabel decides for painting and for both size hints, so
// that they stay in step; extra width for emoji is added on top. setPressableByKeyboard creates
// m_ring, and from then on that pointer switches the key and focus handlers to the label's own
// behaviour. Mouse and keyboard end in the same clicked signal.
int emojiExtraWidth(const QLabel& label) {
    // QLabel's default format is AutoText, so a label gets the extra room only once its format is
    // set to PlainText.
    if (label.textFormat() != Qt::PlainText || label.wordWrap())
        return 0;
    const int plain = QFontMetrics(label.font()).horizontalAdvance(label.text());
    // Rounded up so that no part of a pixel is lost: 46.2 with emoji against 40 plain gives 47 -
    // 40 = 7. A narrower emoji font gives 0 and does not shrink the label.
    return std::max(0, qCeil(emojiTextWidth(label.text(), label.font())) - plain);
}

} // namespace

bool ClickableLabel::drawnAsPlainLabel() const {
    // A label without focus policy is left to QLabel, which draws it plainly already. AutoText is
    // judged by its content, so a new text can change the answer; it is worked out anew for each
    // paint and size hint.
    return focusPolicy() != Qt::NoFocus && textFormat() != Qt::RichText &&
           !(textFormat() == Qt::AutoText && Qt::mightBeRichText(text())) && !wordWrap() && pixmap().isNull();
}

QRect ClickableLabel::plainTextRect() const {
    // As QLabel places a plain text: inside margin and indent (a frame without indent gives one).
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment());
    int indentation = indent();
    // With a letter x 8 pixels wide and a margin of 1 this gives 8 / 2 - 1 = 3; plainSizeHint
    // reserves 8 - 2 * 1 = 6 for the same label.
    if (indentation < 0 && frameWidth())
        indentation = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (indentation > 0) {
        // The flags are already mirrored for a right-to-left layout, so left and right mean sides
        // of the screen here. Centred text is not indented in that direction.
        if (flags & Qt::AlignLeft)
            area.setLeft(area.left() + indentation);
        if (flags & Qt::AlignRight)
            area.setRight(area.right() - indentation);
        if (flags & Qt::AlignTop)
            area.setTop(area.top() + indentation);
        if (flags & Qt::AlignBottom)
            area.setBottom(area.bottom() - indentation);
    }
    return area;
}

QSize ClickableLabel::plainSizeHint() const {
    // As QLabel sizes a plain text without focus. Without centring, as the label does: halving would round.
    const int flags =
        QStyle::visualAlignment(layoutDirection(), alignment()) & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    int hextra = 2 * margin();
    int vextra = hextra;
    int indentation = indent();
    if (indentation < 0 && frameWidth())
        indentation = fontMetrics().horizontalAdvance(QLatin1Char('x')) - margin() * 2;
    if (indentation > 0) {
        if (flags & (Qt::AlignLeft | Qt::AlignRight))
            hextra += indentation;
        if (flags & (Qt::AlignTop | Qt::AlignBottom))
            vextra += indentation;
    }
    const QMargins m = contentsMargins();
    const QRect text = fontMetrics().boundingRect(0, 0, 2000, 2000, flags, this->text());
    return QSize(text.width() + hextra + m.left() + m.right(), text.height() + vextra + m.top() + m.bottom())
        .expandedTo(minimumSize());
}

QSize ClickableLabel::sizeHint() const {
    const QSize label = drawnAsPlainLabel() ? plainSizeHint() : QLabel::sizeHint();
    return label + QSize(emojiExtraWidth(*this), 0);
}

QSize ClickableLabel::minimumSizeHint() const {
    const QSize label = drawnAsPlainLabel() ? plainSizeHint() : QLabel::minimumSizeHint();
    return label + QSize(emojiExtraWidth(*this), 0);
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
    if (!drawnAsPlainLabel()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    drawPlainText(painter);
}

void ClickableLabel::drawPlainText(QPainter& painter) const {
    QStyleOption option;
    option.initFrom(this);
    // Alignment follows the layout, but reading direction follows the text itself, so
    // right-to-left text keeps its order in a left-to-right layout.
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment()) |
                      (text().isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    style()->drawItemText(&painter, plainTextRect(), flags, option.palette, isEnabled(), text(),
                          foregroundRole());
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Decided before the base handler runs. A press that is dragged off the label and released
    // outside is no click.
    const bool click = event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit clicked(); // last: the handler may replace this label
}

void ClickableLabel::contextMenuEvent(QContextMenuEvent* event) {
    emit rightClicked(event->globalPos());
    event->accept();
}

void ClickableLabel::enterEvent(QEnterEvent* event) {
    emit hovered(true);
    QLabel::enterEvent(event);
}

void ClickableLabel::leaveEvent(QEvent* event) {
    emit hovered(false);
    QLabel::leaveEvent(event);
}

void ClickableLabel::setPressableByKeyboard() {
    // The ring doubles as the mark that this was done; a second call would make a second ring.
    if (m_ring)
        return;
    installPressableAccessibility();
    // Tab only: a click must not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    m_ring = new FocusRing(this);
    // A screen reader may have been told of the label already, as text: it is asked anew.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

void ClickableLabel::activate() {
    emit clicked(); // last: the handler may replace this label
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
    if (m_ring && isPressKey(event)) {
        // Accepted first: after activate this label may be gone, so the method returns at once.
        event->accept();
        activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

// Not the label's own handlers for a pressable label: they turn a focused label into a text
// document, which draws emoji without colour.
void ClickableLabel::focusInEvent(QFocusEvent* event) {
    if (!m_ring) {
        QLabel::focusInEvent(event);
        return;
    }
    QWidget::focusInEvent(event);
    // The reason tells the ring how the focus came, by Tab or otherwise.
    m_ring->ownerFocusIn(event->reason());
}

void ClickableLabel::focusOutEvent(QFocusEvent* event) {
    if (!m_ring) {
        QLabel::focusOutEvent(event);
        return;
    }
    QWidget::focusOutEvent(event);
    m_ring->ownerFocusOut();
}

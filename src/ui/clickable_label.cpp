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
#include <QtMath>

namespace {

int emojiExtraWidth(const QLabel& label) {
    if (label.textFormat() != Qt::PlainText || label.wordWrap())
        return 0;
    const int plain = QFontMetrics(label.font()).horizontalAdvance(label.text());
    return std::max(0, qCeil(emojiTextWidth(label.text(), label.font())) - plain);
}

} // namespace

QSize ClickableLabel::sizeHint() const {
    return QLabel::sizeHint() + QSize(emojiExtraWidth(*this), 0);
}

QSize ClickableLabel::minimumSizeHint() const {
    return QLabel::minimumSizeHint() + QSize(emojiExtraWidth(*this), 0);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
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

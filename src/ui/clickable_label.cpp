// SPDX-License-Identifier: MIT
#include "ui/clickable_label.h"

#include "ui/emoji_text.h"

#include <QContextMenuEvent>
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

// SPDX-License-Identifier: MIT
#include "app/eliding_label.h"

#include "ui/emoji_text.h"
#include "ui/text_fit.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QtMath>

QSize ElidingLabel::minimumSizeHint() const {
    const int ellipsis = qCeil(emojiTextWidth(QString(QChar(0x2026)), font()));
    const QMargins margins = contentsMargins();
    return {ellipsis + margins.left() + margins.right(), ClickableLabel::minimumSizeHint().height()};
}

QString ElidingLabel::shownText() const {
    const int width = contentsRect().width();
    if (m_cutWidth != width || m_cutFrom != text() || m_cutFont != font()) {
        m_cutFrom = text();
        m_cutWidth = width;
        m_cutFont = font();
        m_shown = elidedToWidth(m_cutFrom, m_cutFont, width);
    }
    return m_shown;
}

void ElidingLabel::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    if (shown == text()) {
        ClickableLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}

bool ElidingLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (shownText() != text()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return ClickableLabel::event(event);
}

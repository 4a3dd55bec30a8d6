// SPDX-License-Identifier: MIT
#include "app/tab_button.h"

#include <QEvent>
#include <QPainter>

void TabButton::setLook(const Look& look) {
    if (look == m_look)
        return;
    m_look = look;
    applyMargins();
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, look.text);
    setPalette(colours);
    update();
}

void TabButton::applyMargins() {
    // A framed label indents its text by half an "x" and is one "x" wider; the buttons keep the
    // same room around their texts.
    const int indent = fontMetrics().horizontalAdvance(QLatin1Char('x'));
    const int x = m_look.border + m_look.padX;
    const int y = m_look.border + m_look.padY;
    setContentsMargins(x + indent / 2, y, x + indent - indent / 2, y);
}

void TabButton::changeEvent(QEvent* event) {
    ClickableLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyMargins();
}

QColor TabButton::borderColor() const {
    return m_look.background.darker(135);
}

void TabButton::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        const QRect all = rect();
        painter.fillRect(all, m_look.background);
        if (const int b = m_look.border; b > 0) {
            const QColor edge = borderColor();
            painter.fillRect(QRect(all.left(), all.top(), all.width(), b), edge);
            painter.fillRect(QRect(all.left(), all.bottom() - b + 1, all.width(), b), edge);
            painter.fillRect(QRect(all.left(), all.top() + b, b, all.height() - 2 * b), edge);
            painter.fillRect(QRect(all.right() - b + 1, all.top() + b, b, all.height() - 2 * b), edge);
        }
    }
    ClickableLabel::paintEvent(event); // the text, inside border and padding
}

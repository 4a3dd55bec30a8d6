// SPDX-License-Identifier: MIT
#include "app/eliding_label.h"

#include "ui/emoji_text.h"
#include "ui/plain_tool_tip.h"
#include "ui/text_fit.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <QtMath>

// Cuts the label's text to the width inside its margins and caches the result, which both painting
// and the tooltip use. The text itself stays whole, so text() still returns all of it and a wider
// label shows more again.
QSize ElidingLabel::minimumSizeHint() const {
    const int ellipsis = qCeil(emojiTextWidth(QString(QChar(0x2026)), font()));
    const QMargins margins = contentsMargins();
    return {ellipsis + margins.left() + margins.right(), ClickableLabel::minimumSizeHint().height()};
}

QString ElidingLabel::shownText() const {
    const int width = contentsRect().width();
    // The cache starts with width -1 and refreshes itself here, so no setter has to reset it.
    if (m_cutWidth != width || m_cutFrom != text() || m_cutFont != font()) {
        m_cutFrom = text();
        m_cutWidth = width;
        m_cutFont = font();
        m_shown = elidedToWidth(m_cutFrom, m_cutFont, width);
    }
    return m_shown;
}

QString ElidingLabel::toolTipText() const {
    QStringList lines;
    // A cut text and a note give two lines, a fitting text without a note an empty string.
    if (shownText() != text())
        lines << text();
    if (!m_note.isEmpty())
        lines << m_note;
    return lines.join(QLatin1Char('\n'));
}

void ElidingLabel::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    // Only a cut text is drawn here; the base class paints one that fits.
    if (shown == text()) {
        ClickableLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shown, foregroundRole());
}

bool ElidingLabel::event(QEvent* event) {
    // A tooltip set with setToolTip takes precedence and is left to the base class.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (const QString tip = toolTipText(); !tip.isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(tip), this);
        } else {
            QToolTip::hideText();
            // An ignored tooltip event travels on to the parent widget, which may show its own.
            event->ignore();
        }
        return true;
    }
    return ClickableLabel::event(event);
}

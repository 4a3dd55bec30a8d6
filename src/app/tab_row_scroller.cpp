// SPDX-License-Identifier: MIT
#include "app/tab_row_scroller.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int kArrowWidth = 20;
constexpr int kArrowHeight = 30;
constexpr int kArrowGap = 2;
// One wheel notch or one arrow click.
constexpr int kStep = 80;

QToolButton* arrow(Qt::ArrowType type, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(type);
    button->setAutoRaise(true);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(kArrowWidth, kArrowHeight);
    button->hide();
    return button;
}

} // namespace

TabRowScroller::TabRowScroller(QFrame* bar) : QObject(bar), m_bar(bar) {
    // The viewport clips the row; the row itself is unmanaged so that it never widens the window.
    m_viewport = new QWidget(bar);
    m_viewport->setObjectName(QStringLiteral("tab_row_viewport"));
    m_row = new QWidget(m_viewport);
    m_row->setObjectName(QStringLiteral("tab_row"));
    auto* layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_left = arrow(Qt::LeftArrow, "tab_scroll_left", bar);
    m_right = arrow(Qt::RightArrow, "tab_scroll_right", bar);
    m_left->setAccessibleName(QStringLiteral("Reiter nach links blättern"));
    m_right->setAccessibleName(QStringLiteral("Reiter nach rechts blättern"));
    connect(m_left, &QToolButton::clicked, this, [this] { scrollBy(-kStep); });
    connect(m_right, &QToolButton::clicked, this, [this] { scrollBy(kStep); });
    bar->installEventFilter(this);
    m_row->installEventFilter(this);
    // A button that Tab reaches comes into sight, as the selected one does.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->parentWidget() == m_row)
            reveal(now);
    });
    place();
}

void TabRowScroller::relayout() {
    // A hidden window lays its row out when it is shown (the bar's first resize); measuring every
    // button before that would cost the first frame for nothing.
    if (!m_bar->window()->isVisible())
        return;
    m_row->adjustSize();
    // New buttons get their places now, not when the layout request comes round.
    m_row->layout()->activate();
    place();
}

void TabRowScroller::place() {
    const int barWidth = m_bar->width();
    const int barHeight = m_bar->height();
    const int rowWidth = m_row->sizeHint().width();
    m_overflowing = rowWidth > barWidth;
    const int arrowsTop = (barHeight - kArrowHeight) / 2;
    if (m_overflowing) {
        const int viewportLeft = kArrowWidth + kArrowGap;
        m_viewport->setGeometry(viewportLeft, 0, std::max(0, barWidth - 2 * viewportLeft), barHeight);
        m_left->move(0, arrowsTop);
        m_right->move(barWidth - kArrowWidth, arrowsTop);
    } else {
        m_viewport->setGeometry(0, 0, barWidth, barHeight);
    }
    m_left->setVisible(m_overflowing);
    m_right->setVisible(m_overflowing);
    const int maxOffset = m_overflowing ? rowWidth - m_viewport->width() : 0;
    m_offset = std::clamp(m_offset, 0, std::max(0, maxOffset));
    m_left->setEnabled(m_offset > 0);
    m_right->setEnabled(m_offset < maxOffset);
    m_row->move(-m_offset, std::max(0, (barHeight - m_row->height()) / 2));
}

void TabRowScroller::ensureVisible(QWidget* button) {
    m_current = button;
    reveal(button);
}

void TabRowScroller::reveal(QWidget* button) {
    relayout();
    // Before the window is shown the bar has no real width yet; the first resize brings the
    // button into view then.
    if (!button || !m_overflowing || button->parentWidget() != m_row || !m_bar->window()->isVisible())
        return;
    const QRect rect = button->geometry();
    if (rect.left() < m_offset)
        m_offset = rect.left();
    else if (rect.right() + 1 > m_offset + m_viewport->width())
        m_offset = rect.right() + 1 - m_viewport->width();
    place();
}

void TabRowScroller::scrollBy(int pixels) {
    m_offset += pixels;
    place();
}

bool TabRowScroller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_row) {
        // Buttons added to a shown row appear only when the event loop comes round, and only then
        // does the row know its width.
        if (event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(
                this, [this] { ensureVisible(m_current); }, Qt::QueuedConnection);
        return false;
    }
    if (watched != m_bar)
        return false;
    if (event->type() == QEvent::Resize) {
        ensureVisible(m_current);
    } else if (event->type() == QEvent::Wheel && m_overflowing) {
        // Wheel events over the buttons arrive here on their way up to the bar.
        const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
        const int notches = delta.y() != 0 ? delta.y() : delta.x();
        if (notches != 0) {
            const int pixels = -notches * kStep / 120;
            scrollBy(pixels != 0 ? pixels : (notches > 0 ? -1 : 1));
        }
        event->accept();
        return true;
    }
    return false;
}

// SPDX-License-Identifier: MIT
#include "app/entry_row_text.h"

#include <QPainter>

namespace {
// Lays out and paints one row from font metrics alone, without child widgets. headerHeight() is
// the shared measure: sizeHint() reserves it plus the gap and the path line, and paintEvent()
// centres icon and name in that same height, so the reserved room and the drawing agree. The
// constructor fixes what is shown; the path's full text stays reachable as the tool tip when it is
// cut off.
constexpr int kIconGap = 8;
constexpr int kLineGap = 4;
const QString kPlaceholder = QStringLiteral("[ ]");
} // namespace

EntryRowText::EntryRowText(const QPixmap& icon, const QString& name, const QString& path, const QFont& nameFont,
                           QWidget* parent)
    : QWidget(parent), m_icon(icon), m_name(name), m_path(path), m_nameFont(nameFont),
      m_pathFont(QStringLiteral("Segoe UI"), 9), m_placeholderFont(QStringLiteral("Segoe UI"), 10) {
    m_placeholderFont.setBold(true);
    setObjectName(QStringLiteral("entry_text"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(path);
}

int EntryRowText::headerHeight() const {
    // A pixmap's height is in device pixels, the layout's is not: 48 px at a ratio of 1.5 count as
    // 32.
    const int iconHeight = m_icon.isNull() ? QFontMetrics(m_placeholderFont).height()
                                           : qRound(m_icon.height() / m_icon.devicePixelRatio());
    return std::max(iconHeight, QFontMetrics(m_nameFont).height());
}

QSize EntryRowText::sizeHint() const {
    // Only the name sets the preferred width; a longer path does not widen the row.
    const int width = QFontMetrics(m_nameFont).horizontalAdvance(m_name) + 40;
    return {width, headerHeight() + kLineGap + QFontMetrics(m_pathFont).height()};
}

// Width 0 lets a layout squeeze the row below its name, which paintEvent() then elides.
QSize EntryRowText::minimumSizeHint() const { return {0, sizeHint().height()}; }

void EntryRowText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int header = headerHeight();
    int x = 0;
    if (m_icon.isNull()) {
        painter.setFont(m_placeholderFont);
        painter.setPen(QColor("#111827"));
        const int w = QFontMetrics(m_placeholderFont).horizontalAdvance(kPlaceholder);
        painter.drawText(QRect(0, 0, w, header), Qt::AlignLeft | Qt::AlignVCenter, kPlaceholder);
        x = w;
    } else {
        const QSize size = m_icon.deviceIndependentSize().toSize();
        // A 32 high icon in a 40 high header starts at y = 4.
        painter.drawPixmap(0, (header - size.height()) / 2, m_icon);
        x = size.width();
    }
    x += kIconGap;
    painter.setFont(m_nameFont);
    painter.setPen(QColor("#111827"));
    const QFontMetrics nameMetrics(m_nameFont);
    painter.drawText(QRect(x, 0, width() - x, header), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_name, Qt::ElideRight, width() - x));
    painter.setFont(m_pathFont);
    painter.setPen(QColor("#64748B"));
    const QFontMetrics pathMetrics(m_pathFont);
    painter.drawText(QRect(0, header + kLineGap, width(), pathMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     pathMetrics.elidedText(m_path, Qt::ElideRight, width()));
}

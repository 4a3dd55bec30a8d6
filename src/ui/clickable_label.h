// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// A label that reports clicks and the pointer entering or leaving (tab buttons, plus button).
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Room for emoji, which are drawn in the wider colour emoji font.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();
    void rightClicked(const QPoint& globalPos);
    void hovered(bool entering);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

class FocusRing;
class QPainter;

// A label that reports clicks and the pointer entering or leaving (tab buttons, plus button).
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Room for emoji, which are drawn in the wider colour emoji font.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Tab reaches the label, Return and Space act as a click and a screen reader reads it as a
    // button; a ring shows only while the focus came by keyboard.
    void setPressableByKeyboard();
    bool pressableByKeyboard() const { return m_ring != nullptr; }
    // As a click does.
    Q_INVOKABLE void activate();

    // A focusable label would draw and measure through a text document, which draws emoji without
    // colour, sizes a little differently and costs the first frame a third of a millisecond a label:
    // a plain one-line text is drawn and sized as without focus.
    bool drawnAsPlainLabel() const;

signals:
    void clicked();
    void rightClicked(const QPoint& globalPos);
    void hovered(bool entering);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The text as a label without focus draws it.
    void drawPlainText(QPainter& painter) const;

private:
    QRect plainTextRect() const;
    QSize plainSizeHint() const;

    FocusRing* m_ring = nullptr;
};

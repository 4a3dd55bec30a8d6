// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

class QFrame;
class QToolButton;
class QWidget;

// The row of tab buttons inside the tab bar. While the buttons fit, the row stands at the bar's left
// edge and nothing else shows. When they do not, the row scrolls sideways: small arrow buttons at
// the bar's ends and the wheel over the bar move it, and the selected tab is scrolled into view.
// The bar keeps its height either way.
class TabRowScroller : public QObject {
    Q_OBJECT
public:
    explicit TabRowScroller(QFrame* bar);

    // The widget the tab buttons are laid out in, left to right.
    QWidget* row() const { return m_row; }
    // The part of the bar that shows the row (between the arrows while they show).
    QWidget* viewport() const { return m_viewport; }
    QToolButton* leftArrow() const { return m_left; }
    QToolButton* rightArrow() const { return m_right; }

    // After buttons were added, removed or restyled.
    void relayout();
    // Scrolls the row so that the button is wholly visible, now and after the bar changes size.
    void ensureVisible(QWidget* button);
    // Scrolls the row so that the button is wholly visible now (a button reached by Tab).
    void reveal(QWidget* button);
    bool overflowing() const { return m_overflowing; }
    // How far the row is scrolled, in pixels from its start.
    int offset() const { return m_offset; }
    void scrollBy(int pixels);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QFrame* m_bar;
    QWidget* m_viewport;
    QWidget* m_row;
    QToolButton* m_left;
    QToolButton* m_right;
    QPointer<QWidget> m_current;
    int m_offset = 0;
    bool m_overflowing = false;
};

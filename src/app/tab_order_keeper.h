// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>

class QWidget;

// Keeps the Tab order of a window in the order of its widget tree: header, tab row, the shown
// page, footer. Widgets made later (tab buttons after a tab change, a page shown for the first
// time, new webcam cards) would otherwise come last, after the footer. The order is put right just
// before Tab or Shift+Tab moves the focus, and only where it differs.
class TabOrderKeeper : public QObject {
    Q_OBJECT
public:
    explicit TabOrderKeeper(QWidget* window, QObject* parent = nullptr);

    // The window's widgets that Tab can reach, in tree order.
    static QList<QWidget*> treeOrder(QWidget* window);
    // Chains them in that order; false when they already were.
    static bool apply(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
};

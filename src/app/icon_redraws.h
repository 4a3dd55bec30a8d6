// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

class OperationGate;

// Re-draws of link tabs for arrived favicons. Icons that arrive close together share one re-draw
// of their tab; however many arrive, a tab is re-drawn for them at most every INTERVAL_MS. A
// re-draw never lands in the middle of a copy, and waits while a mouse drag holds on to the
// tab's entries.
class IconRedraws : public QObject {
    Q_OBJECT
public:
    static constexpr int INTERVAL_MS = 100;

    // holds: whether a mouse drag holds on to the tab's entries; redraw: re-draws the tab if it
    // still exists.
    IconRedraws(OperationGate& operations, std::function<bool(const QString&)> holds,
                std::function<void(const QString&)> redraw, QObject* parent = nullptr);

    void schedule(const QString& tab_name);
    // The mouse drag has ended: the re-draws it held back follow.
    void dragEnded();

private:
    void run();

    OperationGate& m_operations;
    std::function<bool(const QString&)> m_holds;
    std::function<void(const QString&)> m_redraw;
    QSet<QString> m_waiting;
    QSet<QString> m_afterDrag;
    QElapsedTimer m_sinceLast; // since the last re-draw for arrived icons
};

// SPDX-License-Identifier: MIT
#include "app/icon_redraws.h"

#include "app/operation_gate.h"

#include <QTimer>
#include <algorithm>
#include <utility>

IconRedraws::IconRedraws(OperationGate& operations, std::function<bool(const QString&)> holds,
                         std::function<void(const QString&)> redraw, QObject* parent)
    : QObject(parent), m_operations(operations), m_holds(std::move(holds)), m_redraw(std::move(redraw)) {}

void IconRedraws::schedule(const QString& tab_name) {
    if (tab_name.isEmpty())
        return;
    const bool scheduled = !m_waiting.isEmpty();
    m_waiting.insert(tab_name);
    if (scheduled)
        return;
    const qint64 sinceLast = m_sinceLast.isValid() ? m_sinceLast.elapsed() : INTERVAL_MS;
    // Right away (after the icons already on their way in this pass) when the last such re-draw
    // is long enough ago, otherwise when the interval is over.
    const int delay = static_cast<int>(std::max<qint64>(0, INTERVAL_MS - sinceLast));
    // Not in the middle of a copy: a re-draw may move the note entry and save.
    QTimer::singleShot(delay, this, [this] { m_operations.whenIdle([this] { run(); }); });
}

void IconRedraws::run() {
    m_sinceLast.start();
    const QSet<QString> tabs = std::exchange(m_waiting, {});
    for (const QString& name : tabs) {
        // A re-draw would replace the entries a mouse drag holds on to: it waits for the release.
        if (m_holds(name))
            m_afterDrag.insert(name);
        else
            m_redraw(name);
    }
}

void IconRedraws::dragEnded() {
    for (const QString& tab : std::exchange(m_afterDrag, {}))
        schedule(tab);
}

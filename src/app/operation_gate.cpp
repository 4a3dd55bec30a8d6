// SPDX-License-Identifier: MIT
#include "app/operation_gate.h"

#include <QTimer>

void OperationGate::whenIdle(std::function<void()> work) {
    if (!busy() && m_waiting.empty()) {
        work();
        return;
    }
    m_waiting.push_back(std::move(work));
}

void OperationGate::end() {
    --m_depth;
    // Not from here: the operation that ends is still on the stack and finishes first.
    if (!busy() && !m_waiting.empty())
        QTimer::singleShot(0, this, &OperationGate::runWaiting);
}

void OperationGate::runWaiting() {
    // Each piece of work may start an operation of its own; what arrives during it waits again.
    while (!busy() && !m_waiting.empty()) {
        std::function<void()> work = std::move(m_waiting.front());
        m_waiting.pop_front();
        work();
    }
}

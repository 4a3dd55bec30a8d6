// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <deque>
#include <functional>

// Keeps work that changes the configuration out of an operation that is still under way. A long copy
// lets the event loop run to show its progress, and a message box runs one of its own; timers and
// drops that fire meanwhile would otherwise change the document in the middle of the operation
// (or save it half-done). Such work goes through whenIdle and runs after the operation, once, in
// the order it arrived.
class OperationGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Marks an operation for as long as it lives; operations may nest.
    class Scope {
    public:
        explicit Scope(OperationGate& gate) : m_gate(gate) { ++m_gate.m_depth; }
        ~Scope() { m_gate.end(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        OperationGate& m_gate;
    };

    bool busy() const { return m_depth > 0; }
    // Runs work now when no operation is under way; otherwise from the event loop after the last
    // one has ended. Work still waiting when the gate is destroyed is dropped with it.
    void whenIdle(std::function<void()> work);

private:
    void end();
    void runWaiting();

    int m_depth = 0;
    std::deque<std::function<void()>> m_waiting;
};

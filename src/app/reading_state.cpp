// SPDX-License-Identifier: MIT
#include "app/reading_state.h"

#include "app/eliding_label.h"
#include "core/clock.h"
#include "ui/plain_tool_tip.h"

// Keeps the record of one text's readings and words its note from the clock at each request, so
// that bound widgets, which ask again only on changed, keep their wording between two changes.
ReadingState::ReadingState(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

void ReadingState::started() {
    m_record.runningSince = m_clock.now();
    emit changed();
}

void ReadingState::succeeded() {
    // Replaces the whole record, so an earlier failure and its cause vanish together with the
    // running mark.
    m_record = {m_clock.now(), std::nullopt, QString(), std::nullopt};
    emit changed();
}

void ReadingState::failed(const QString& cause) {
    // The time of the last good reading stays untouched.
    m_record.lastFailure = m_clock.now();
    m_record.failureCause = cause;
    m_record.runningSince.reset();
    emit changed();
}

QString ReadingState::note() const {
    return readingNote(m_record, m_clock.now());
}

void ReadingState::bind(ElidingLabel* label) {
    label->setNote(note());
    // With the label as context, the connection ends when either object is destroyed.
    connect(this, &ReadingState::changed, label, [this, label] { label->setNote(note()); });
}

void ReadingState::bindToolTip(QWidget* widget) {
    widget->setToolTip(plainToolTip(note()));
    connect(this, &ReadingState::changed, widget,
            [this, widget] { widget->setToolTip(plainToolTip(note())); });
}

// SPDX-License-Identifier: MIT
#pragma once

#include "core/reading_note.h"

#include <QObject>

class Clock;
class ElidingLabel;
class QWidget;

// The readings of one live text (a header text, a status box): when the last good one came,
// why the attempt after it failed, since when a refresh runs. Its note is the text's tooltip.
class ReadingState : public QObject {
    Q_OBJECT
public:
    explicit ReadingState(Clock& clock, QObject* parent = nullptr);

    void started();
    void succeeded();
    // cause: German, as failureExplanation() words it.
    void failed(const QString& cause);

    const ReadingRecord& record() const { return m_record; }
    QString note() const;

    // The note below the label's own tooltip, now and after every change.
    void bind(ElidingLabel* label);
    // The note as the widget's tooltip, now and after every change.
    void bindToolTip(QWidget* widget);

signals:
    void changed();

private:
    Clock& m_clock;
    ReadingRecord m_record;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class ElidingLabel;
class QPushButton;
class QTimer;

// The footer's short notice after a deletion: "„name“ gelöscht" and a "Rückgängig" button. It hides
// itself after a while and takes no room while hidden.
class DeletionNotice : public QWidget {
    Q_OBJECT
public:
    static constexpr int DEFAULT_DURATION_MS = 10000;

    explicit DeletionNotice(QWidget* parent);

    // Shows the notice for the deleted name, from now on for the whole duration.
    void showDeleted(const QString& name);
    int durationMs() const;
    void setDurationMs(int ms);

    QString text() const;
    QPushButton* undoButton() const { return m_button; }

signals:
    void undoRequested();

private:
    ElidingLabel* m_text;
    QPushButton* m_button;
    QTimer* m_timer;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "core/json.h"
#include "core/restore_rules.h"

#include <QObject>
#include <QString>
#include <deque>
#include <variant>

class ConfigDocument;
class OperationGate;

// The deletions of this run that undo can still bring back, newest last. It learns of them from
// the document's signals and puts them back through its restore operations; nothing is kept
// across a restart, and a replaced document (backup import, factory reset) forgets them all.
class UndoHistory : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_STEPS = 20;

    UndoHistory(ConfigDocument& config, OperationGate& operations, bool windowsRules,
                QObject* parent = nullptr);

    int size() const { return static_cast<int>(m_steps.size()); }
    // Brings back the newest deletion, once no operation is under way.
    void undo();
    // The same at once. Steps that no longer fit (their tab is gone, its name is taken) are passed
    // over with a console line; false when nothing came back.
    bool undoNow();

signals:
    // A deletion was recorded; name is what it was shown as.
    void recorded(const QString& name);
    void undone();
    // An undo found nothing left that still fits.
    void nothingLeft();

private:
    struct EntryStep {
        QString tab;
        int index;
        Json entry;
        // Set while the entry's tab is deleted: the id of that tab's step.
        int deletedWithTab = 0;
    };
    struct WebcamStep {
        int index;
        Json webcam;
    };
    struct TabStep {
        int id;
        RemovedTab tab;
    };
    using Step = std::variant<EntryStep, WebcamStep, TabStep>;

    void record(Step step, const QString& name);
    void tabRemoved(const RemovedTab& tab);
    void tabRenamed(const QString& from, const QString& to);
    bool restore(EntryStep& step);
    bool restore(WebcamStep& step);
    bool restore(TabStep& step);

    ConfigDocument& m_config;
    OperationGate& m_operations;
    bool m_windowsRules;
    std::deque<Step> m_steps;
    int m_lastTabId = 0;
};

// SPDX-License-Identifier: MIT
#include "app/undo_history.h"

#include "app/config_document.h"
#include "app/operation_gate.h"
#include "core/console_log.h"
#include "core/helpers.h"

namespace {

// Turns the document's removal signals into a bounded stack of steps and undoes the newest one
// that still fits through the document's restore calls. A step that cannot be restored is logged
// and dropped, and the next older one is tried. Removing a tab links the older entry steps of that
// tab to its own step by an id; restoring the tab unlinks them, so they can be undone in turn.
const QString SKIPPED = QString::fromUtf8("Rückgängig übersprungen");

QString webcamName(const Json& webcam) {
    const QString name = webcam.is_object() ? safe_string(webcam.value("name", Json())) : QString();
    return name.isEmpty() ? QStringLiteral("Webcam") : name;
}

} // namespace

UndoHistory::UndoHistory(ConfigDocument& config, OperationGate& operations, bool windowsRules,
                         QObject* parent)
    : QObject(parent), m_config(config), m_operations(operations), m_windowsRules(windowsRules) {
    connect(&config, &ConfigDocument::entryRemoved, this,
            [this](const QString& tab, int index, const Json& entry) {
                record(EntryStep{tab, index, entry}, removedEntryName(entry, m_windowsRules));
            });
    connect(&config, &ConfigDocument::webcamRemoved, this, [this](int index, const Json& webcam) {
        record(WebcamStep{index, webcam}, webcamName(webcam));
    });
    connect(&config, &ConfigDocument::tabRemoved, this, &UndoHistory::tabRemoved);
    connect(&config, &ConfigDocument::tabRenamed, this, &UndoHistory::tabRenamed);
    connect(&config, &ConfigDocument::changed, this, [this](ConfigDocument::Section section) {
        // The steps belong to the document they were taken from.
        if (section == ConfigDocument::Section::Document)
            m_steps.clear();
    });
}

void UndoHistory::record(Step step, const QString& name) {
    m_steps.push_back(std::move(step));
    while (size() > MAX_STEPS)
        m_steps.pop_front();
    emit recorded(name);
}

void UndoHistory::tabRemoved(const RemovedTab& tab) {
    // Ids start at 1, which leaves 0 in deletedWithTab free to mean that the tab was not deleted.
    const int id = ++m_lastTabId;
    // Entries deleted from the tab before go back into it once it is back itself.
    for (Step& step : m_steps) {
        if (auto* entry = std::get_if<EntryStep>(&step);
            entry && !entry->deletedWithTab && entry->tab == tab.name)
            entry->deletedWithTab = id;
    }
    // Recorded last, so undo reaches the tab before its entries. Delete an entry of tab A, then A
    // itself: the first undo brings A back and clears the entry's mark, the second puts the entry
    // into it.
    record(TabStep{id, tab}, tab.name);
}

void UndoHistory::tabRenamed(const QString& from, const QString& to) {
    for (Step& step : m_steps) {
        // Marked steps keep their old tab name: they belong to a deleted tab, not to a present one
        // that happens to share the name.
        if (auto* entry = std::get_if<EntryStep>(&step);
            entry && !entry->deletedWithTab && entry->tab == from)
            entry->tab = to;
        // The tab that took over the start-up and shown place keeps it under its new name; a rename
        // is no new choice.
        if (auto* tab = std::get_if<TabStep>(&step); tab && tab->tab.fallback == from)
            tab->tab.fallback = to;
    }
}

void UndoHistory::undo() {
    m_operations.whenIdle([this] { undoNow(); });
}

bool UndoHistory::undoNow() {
    while (!m_steps.empty()) {
        // Taken off the stack before the attempt, so a step that fails is not tried again and
        // restore(TabStep) walks only older steps.
        Step step = std::move(m_steps.back());
        m_steps.pop_back();
        if (std::visit([this](auto& taken) { return restore(taken); }, step)) {
            emit undone();
            return true;
        }
    }
    emit nothingLeft();
    return false;
}

bool UndoHistory::restore(EntryStep& step) {
    const QString name = removedEntryName(step.entry, m_windowsRules);
    // Also reached when the tab's own step was dropped because its name is taken again: the mark
    // stays, and the entry does not slip into the other tab of that name.
    if (step.deletedWithTab) {
        consoleLine(SKIPPED, QString::fromUtf8("Eintrag „%1“: sein Karteireiter ist gelöscht").arg(name));
        return false;
    }
    if (!m_config.entries(step.tab)) {
        consoleLine(
            SKIPPED,
            QString::fromUtf8("Eintrag „%1“: Karteireiter „%2“ gibt es nicht mehr").arg(name, step.tab));
        return false;
    }
    if (!m_config.restoreEntry(step.tab, step.index, step.entry)) {
        consoleLine(
            SKIPPED,
            QString::fromUtf8("Notiz von „%1“: der Karteireiter hat inzwischen eine neue").arg(step.tab));
        return false;
    }
    return true;
}

bool UndoHistory::restore(WebcamStep& step) {
    return m_config.restoreWebcam(step.index, step.webcam);
}

bool UndoHistory::restore(TabStep& step) {
    if (!m_config.restoreTab(step.tab)) {
        consoleLine(SKIPPED, QString::fromUtf8("Karteireiter „%1“ gibt es schon wieder").arg(step.tab.name));
        return false;
    }
    for (Step& older : m_steps) {
        if (auto* entry = std::get_if<EntryStep>(&older); entry && entry->deletedWithTab == step.id) {
            entry->tab = step.tab.name;
            entry->deletedWithTab = 0;
        }
    }
    return true;
}

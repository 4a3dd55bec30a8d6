// SPDX-License-Identifier: MIT
#include "support/scripted_prompts.h"

// Stands in for real dialogs: a prompt is written to a log and, if it expects a reply, answered
// from a queue the test fills beforehand. Recording comes first and runs the test's hook, so the
// hook can still change the answer to the prompt it is seeing. The three plain messages take
// nothing from the queue. Once it is empty, the invalid QVariant returned here becomes No, Cancel,
// nullopt or an empty result, depending on the caller.
QVariant ScriptedPrompts::next() {
    return answers.isEmpty() ? QVariant() : answers.takeFirst();
}

// Sets the parent here because the callers' initialiser lists leave it null.
void ScriptedPrompts::record(Asked ask, QWidget* parent) {
    ask.parent = parent;
    asked.append(ask);
    if (onAsk)
        onAsk(asked.last());
}

void ScriptedPrompts::information(QWidget* parent, const QString& title, const QString& text) {
    record({"information", title, text}, parent);
}
void ScriptedPrompts::warning(QWidget* parent, const QString& title, const QString& text) {
    record({"warning", title, text}, parent);
}
void ScriptedPrompts::error(QWidget* parent, const QString& title, const QString& text) {
    record({"error", title, text}, parent);
}
bool ScriptedPrompts::askYesNo(QWidget* parent, const QString& title, const QString& text) {
    record({"yesno", title, text}, parent);
    return next().toBool();
}
Prompts::Answer ScriptedPrompts::askYesNoCancel(QWidget* parent, const QString& title, const QString& text) {
    record({"yesnocancel", title, text}, parent);
    const QVariant answer = next();
    // Validity separates Cancel from No: a scripted false is a valid QVariant and gives No.
    if (!answer.isValid())
        return Answer::Cancel;
    return answer.toBool() ? Answer::Yes : Answer::No;
}
std::optional<QString> ScriptedPrompts::askText(QWidget* parent, const QString& title, const QString& label,
                                                const QString& initial) {
    record({"text", title, label, {}, {}, initial}, parent);
    const QVariant answer = next();
    // A scripted empty string is still valid, so it counts as confirmed empty text, not as a
    // cancel.
    if (!answer.isValid())
        return std::nullopt;
    return answer.toString();
}
std::optional<QColor> ScriptedPrompts::chooseColor(QWidget* parent, const QColor& initial,
                                                   const QString& title) {
    // HexRgb drops the alpha channel, so a half-transparent red is recorded as "#ff0000".
    record({"color", title, QString(), {}, {}, initial.name(QColor::HexRgb)}, parent);
    const QVariant answer = next();
    if (!answer.isValid())
        return std::nullopt;
    return QColor(answer.toString());
}
QString ScriptedPrompts::openFileName(QWidget* parent, const QString& title, const QString& folder,
                                      const QString& filter, const QStringList& places) {
    record({"open", title, filter, folder, {}, {}, places}, parent);
    return next().toString();
}
// The folder is not recorded, so `where` stays empty for this kind.
QStringList ScriptedPrompts::openFileNames(QWidget* parent, const QString& title, const QString&,
                                           const QString& filter) {
    record({"openmany", title, filter}, parent);
    return next().toStringList();
}
QString ScriptedPrompts::saveFileName(QWidget* parent, const QString& title, const QString& suggestedPath,
                                      const QString& filter) {
    record({"save", title, filter, suggestedPath}, parent);
    return next().toString();
}
std::optional<Prompts::Credentials> ScriptedPrompts::askCredentials(QWidget* parent, const QString& title,
                                                                    const QString& heading) {
    // The answer (a password) is not recorded.
    record({"credentials", title, heading}, parent);
    const QStringList answer = next().toStringList();
    // Also catches an exhausted queue, whose invalid answer converts to an empty list.
    if (answer.size() != 2)
        return std::nullopt;
    return Credentials{answer.at(0), answer.at(1)};
}
QStringList ScriptedPrompts::titles() const {
    QStringList result;
    for (const Asked& a : asked)
        result << a.title;
    return result;
}
// Both must match exactly within one prompt; for file dialogs `text` holds the filter.
bool ScriptedPrompts::sawMessage(const QString& title, const QString& text) const {
    for (const Asked& a : asked) {
        if (a.title == title && a.text == text)
            return true;
    }
    return false;
}

// SPDX-License-Identifier: MIT
#include "support/scripted_prompts.h"

QVariant ScriptedPrompts::next() {
    return answers.isEmpty() ? QVariant() : answers.takeFirst();
}

void ScriptedPrompts::information(QWidget*, const QString& title, const QString& text) {
    asked.append({"information", title, text});
}
void ScriptedPrompts::warning(QWidget*, const QString& title, const QString& text) {
    asked.append({"warning", title, text});
}
void ScriptedPrompts::error(QWidget*, const QString& title, const QString& text) {
    asked.append({"error", title, text});
}
bool ScriptedPrompts::askYesNo(QWidget*, const QString& title, const QString& text) {
    asked.append({"yesno", title, text});
    return next().toBool();
}
Prompts::Answer ScriptedPrompts::askYesNoCancel(QWidget*, const QString& title, const QString& text) {
    asked.append({"yesnocancel", title, text});
    const QVariant answer = next();
    if (!answer.isValid())
        return Answer::Cancel;
    return answer.toBool() ? Answer::Yes : Answer::No;
}
std::optional<QString> ScriptedPrompts::askText(QWidget*, const QString& title, const QString& label,
                                                const QString&) {
    asked.append({"text", title, label});
    const QVariant answer = next();
    if (!answer.isValid())
        return std::nullopt;
    return answer.toString();
}
std::optional<QColor> ScriptedPrompts::chooseColor(QWidget*, const QColor&, const QString& title) {
    asked.append({"color", title, QString()});
    const QVariant answer = next();
    if (!answer.isValid())
        return std::nullopt;
    return QColor(answer.toString());
}
QString ScriptedPrompts::openFileName(QWidget*, const QString& title, const QString& folder,
                                      const QString& filter) {
    asked.append({"open", title, filter, folder});
    return next().toString();
}
QStringList ScriptedPrompts::openFileNames(QWidget*, const QString& title, const QString&,
                                           const QString& filter) {
    asked.append({"openmany", title, filter});
    return next().toStringList();
}
QString ScriptedPrompts::saveFileName(QWidget*, const QString& title, const QString& suggestedPath,
                                      const QString& filter) {
    asked.append({"save", title, filter, suggestedPath});
    return next().toString();
}
std::optional<Prompts::Credentials> ScriptedPrompts::askCredentials(QWidget*, const QString& title,
                                                                    const QString& heading) {
    // The answer (a password) is not recorded.
    asked.append({"credentials", title, heading});
    const QStringList answer = next().toStringList();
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
bool ScriptedPrompts::sawMessage(const QString& title, const QString& text) const {
    for (const Asked& a : asked) {
        if (a.title == title && a.text == text)
            return true;
    }
    return false;
}

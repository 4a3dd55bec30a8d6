// SPDX-License-Identifier: MIT
#pragma once

#include "ui/prompts.h"

#include <QList>
#include <QVariant>
#include <QWidget>
#include <functional>

// Answers prompts from a script and records every prompt that was shown.
class ScriptedPrompts final : public Prompts {
public:
    struct Asked {
        QString kind; // "information", "warning", "error", "yesno", "yesnocancel", "text", "color", "open",
                      // "openmany", "save", "credentials"
        QString title;
        QString text;
        QString where = {};              // the folder or proposed path of a file dialog
        const QWidget* parent = nullptr; // for comparison only: it may be gone by now
        QString initial = {};            // the preset of a colour chooser ("#rrggbb") or a text prompt
        QStringList places = {};         // the side bar folders a file dialog offers besides its own
    };

    // Answers are taken in order; a prompt without a scripted answer gets "No"/cancel/empty.
    // Credentials are answered by a QStringList {user name, password}.
    QList<QVariant> answers;
    QList<Asked> asked;
    // Runs as each prompt is shown, before it is answered (to look at the windows at that moment).
    std::function<void(const Asked&)> onAsk;

    void information(QWidget*, const QString& title, const QString& text) override;
    void warning(QWidget*, const QString& title, const QString& text) override;
    void error(QWidget*, const QString& title, const QString& text) override;
    bool askYesNo(QWidget*, const QString& title, const QString& text) override;
    Answer askYesNoCancel(QWidget*, const QString& title, const QString& text) override;
    std::optional<QString> askText(QWidget*, const QString& title, const QString& label,
                                   const QString& initial) override;
    std::optional<QColor> chooseColor(QWidget*, const QColor& initial, const QString& title) override;
    QString openFileName(QWidget*, const QString& title, const QString& folder, const QString& filter,
                         const QStringList& places = {}) override;
    QStringList openFileNames(QWidget*, const QString& title, const QString& folder,
                              const QString& filter) override;
    QString saveFileName(QWidget*, const QString& title, const QString& suggestedPath,
                         const QString& filter) override;
    std::optional<Credentials> askCredentials(QWidget*, const QString& title,
                                              const QString& heading) override;

    // Titles of all prompts shown so far, for compact assertions.
    QStringList titles() const;
    bool sawMessage(const QString& title, const QString& text) const;

private:
    QVariant next();
    void record(Asked ask, QWidget* parent);
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Every message box, question, text prompt, colour chooser and file dialog of the program goes
// through this seam, so that tests can answer them and check what was asked.
class Prompts {
public:
    enum class Answer { Yes, No, Cancel };
    // A user name (trimmed, never empty) and a password exactly as typed (may be empty).
    struct Credentials {
        QString userName;
        QString password;
    };

    virtual ~Prompts() = default;

    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual Answer askYesNoCancel(QWidget* parent, const QString& title, const QString& text) = 0;
    // nullopt when the user cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                           const QString& initial) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial,
                                              const QString& title) = 0;
    // Empty when the user cancelled. places: folders offered in the dialog's side bar as well.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter, const QStringList& places = {}) = 0;
    virtual QStringList openFileNames(QWidget* parent, const QString& title, const QString& folder,
                                      const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& suggestedPath,
                                 const QString& filter) = 0;
    // Modal prompt for a user name and a masked password; nullopt when the user cancelled.
    virtual std::optional<Credentials> askCredentials(QWidget* parent, const QString& title,
                                                      const QString& heading) = 0;
};

// The real dialogs of the toolkit.
class QtPrompts final : public Prompts {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool askYesNo(QWidget* parent, const QString& title, const QString& text) override;
    Answer askYesNoCancel(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& initial) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial, const QString& title) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                         const QStringList& places = {}) override;
    QStringList openFileNames(QWidget* parent, const QString& title, const QString& folder,
                              const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& suggestedPath,
                         const QString& filter) override;
    std::optional<Credentials> askCredentials(QWidget* parent, const QString& title,
                                              const QString& heading) override;
};

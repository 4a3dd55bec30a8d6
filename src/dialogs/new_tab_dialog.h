// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class Prompts;

// Asks for the name and colour of a new link tab. Whether the name is free is the caller's check.
class NewTabDialog : public QDialog {
    Q_OBJECT
public:
    struct Result {
        QString name;  // trimmed, never empty
        QString color; // "#rrggbb" from the chooser (lower case), else default_color unchanged
    };

    NewTabDialog(QWidget* parent, const QString& default_color, Prompts& prompts);

    // Places the dialog over its parent, runs it modally; nullopt when cancelled or closed.
    std::optional<Result> run();

    const QString& selectedColor() const { return m_color; }

public slots:
    void choose_color();
    void ok();
    void cancel();

    // Escape and the close box end here.
    void reject() override;

private:
    void focusNameField();
    void showColor();

    Prompts& m_prompts;
    QString m_color;
    std::optional<Result> m_result;
    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_swatch = nullptr;
    QPushButton* m_createButton = nullptr;
};

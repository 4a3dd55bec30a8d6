// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// Asks for the password sudo wants, under the prompt sudo passed. Return confirms, Escape cancels.
class SudoPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit SudoPasswordDialog(const QString& prompt, QWidget* parent = nullptr);

    QString password() const;
    QLabel* promptLabel() const { return m_prompt; }
    QLineEdit* passwordField() const { return m_password; }

private:
    QLabel* m_prompt = nullptr;
    QLineEdit* m_password = nullptr;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "ui/prompts.h"

#include <QDialog>

class QLineEdit;

// Asks for a user name and a password (shown masked). Return connects, Escape cancels; an empty
// user name is refused with a warning while the prompt stays open.
class CredentialsDialog : public QDialog {
    Q_OBJECT
public:
    CredentialsDialog(QWidget* parent, const QString& title, const QString& heading, Prompts& prompts);

    // What the user entered; valid after the dialog was accepted.
    Prompts::Credentials credentials() const;

    QLineEdit* userField() const { return m_user; }
    QLineEdit* passwordField() const { return m_password; }

private:
    void confirm();

    Prompts& m_prompts;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

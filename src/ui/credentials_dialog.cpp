// SPDX-License-Identifier: MIT
#include "ui/credentials_dialog.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Builds a fixed-size modal form for a VPN login whose connect button accepts it only once a user
// name is present. That button goes through confirm, which either warns and leaves the form open
// or accepts; cancelling goes straight to reject. credentials reads the live fields, so the caller
// must fetch them while the dialog still exists.
CredentialsDialog::CredentialsDialog(QWidget* parent, const QString& title, const QString& heading,
                                     Prompts& prompts)
    : QDialog(parent), m_prompts(prompts) {
    setObjectName(QStringLiteral("vpn_credentials_dialog"));
    setWindowTitle(title);
    setModal(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(18, 18, 18, 18);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(5);
    // Not resizable: the prompt keeps the size of its content.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    auto* title_label = new QLabel(heading, this);
    title_label->setObjectName(QStringLiteral("credentials_heading"));
    title_label->setTextFormat(Qt::PlainText); // it holds the profile's name
    QFont headingFont(QStringLiteral("Segoe UI"), 11);
    headingFont.setBold(true);
    title_label->setFont(headingFont);
    grid->addWidget(title_label, 0, 0, 1, 2);
    // Row 1 holds no widget and serves as a gap: 14 - 2 * 5 = 4, which with a spacing of 5 above
    // and below comes to 14.
    grid->setRowMinimumHeight(1, 14 - 2 * grid->verticalSpacing());

    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("credentials_user"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("credentials_password"));
    m_password->setEchoMode(QLineEdit::Password);
    // An asterisk for every character typed.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // Room for 32 digits, so the fields grow with the font: a digit 8 pixels wide gives 256.
    const int width = QFontMetrics(m_user->font()).horizontalAdvance(QLatin1Char('0')) * 32;
    for (QLineEdit* field : {m_user, m_password}) {
        field->setMinimumWidth(width);
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    auto* userCaption = new QLabel(QStringLiteral("&Benutzername:"), this);
    userCaption->setBuddy(m_user);
    auto* passwordCaption = new QLabel(QStringLiteral("&Passwort:"), this);
    passwordCaption->setBuddy(m_password);
    grid->addWidget(userCaption, 2, 0);
    grid->addWidget(m_user, 2, 1);
    grid->addWidget(passwordCaption, 3, 0);
    grid->addWidget(m_password, 3, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    // The grid's spacing of 5 counts towards the gap above the buttons; a margin of 14 - 5 = 9
    // makes up the rest.
    buttons->setContentsMargins(0, 14 - grid->verticalSpacing(), 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* connectButton = new QPushButton(QStringLiteral("&Verbinden"), this);
    connectButton->setObjectName(QStringLiteral("credentials_connect"));
    connectButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancelButton->setObjectName(QStringLiteral("credentials_cancel"));
    // An auto-default button becomes the dialog's default when it gets the focus; with this off,
    // the connect button keeps that role.
    cancelButton->setAutoDefault(false);
    buttons->addWidget(connectButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(connectButton, &QPushButton::clicked, this, &CredentialsDialog::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_user->setFocus(Qt::OtherFocusReason);
}

void CredentialsDialog::confirm() {
    // A name of blanks alone counts as empty. The password is not checked, so an empty one is
    // passed on.
    if (m_user->text().trimmed().isEmpty()) {
        m_prompts.warning(this, QStringLiteral("VPN-Anmeldung"),
                          QStringLiteral("Bitte Benutzername eingeben."));
        m_user->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

Prompts::Credentials CredentialsDialog::credentials() const {
    // Trimmed as in confirm, so the name that was checked is the one returned: " vpn1 " gives
    // "vpn1". The password keeps its blanks, since they can be part of it.
    return {m_user->text().trimmed(), m_password->text()};
}

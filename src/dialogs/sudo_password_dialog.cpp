// SPDX-License-Identifier: MIT
#include "dialogs/sudo_password_dialog.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a modal dialog with the prompt, a masked field and two buttons, and gives the typed text
// back through password(). The caller tells confirmation from cancelling by the dialog result,
// since the entry itself is not checked and may be empty.
SudoPasswordDialog::SudoPasswordDialog(const QString& prompt, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("sudo_password_dialog"));
    setWindowTitle(QString::fromUtf8("Passwort für sudo"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(8);
    // The window follows the layout's size hint and cannot be resized by hand; a long prompt line
    // makes it wider.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_prompt = new QLabel(prompt, this);
    m_prompt->setObjectName(QStringLiteral("sudo_prompt"));
    m_prompt->setTextFormat(Qt::PlainText); // sudo's text, shown as it is
    layout->addWidget(m_prompt);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("sudo_password"));
    // sudo's prompt is no caption to give a mnemonic: its text is sudo's own.
    m_password->setAccessibleName(QStringLiteral("Passwort"));
    m_password->setEchoMode(QLineEdit::Password);
    // Room for 32 zeros in the field's font: at 8 px per digit that is 256 px.
    m_password->setMinimumWidth(QFontMetrics(m_password->font()).horizontalAdvance(QLatin1Char('0')) * 32);
    layout->addWidget(m_password);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("sudo_ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("sudo_cancel"));
    // Otherwise Cancel would take over the default role from OK as soon as it got the focus.
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_password->setFocus(Qt::OtherFocusReason);
}

// Returned as typed, without trimming, and also after a cancel, so check the dialog result first.
QString SudoPasswordDialog::password() const {
    return m_password->text();
}

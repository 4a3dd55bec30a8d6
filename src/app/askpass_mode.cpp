// SPDX-License-Identifier: MIT
#include "app/askpass_mode.h"

#include "dialogs/sudo_password_dialog.h"

#include <QIODevice>
#include <QLineEdit>

// Runs the dialog modally and turns its result into the value for sudo, treating an incomplete
// write like a cancelled dialog.
int runAskpass(const QString& prompt, QIODevice& out) {
    SudoPasswordDialog dialog(prompt);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted)
        return 1;
    QByteArray answer = dialog.password().toUtf8();
    dialog.passwordField()->clear();
    answer.append('\n');
    const bool written = out.write(answer) == answer.size();
    // Overwrites the encoded password before its buffer is freed.
    answer.fill('\0');
    return written ? 0 : 1;
}

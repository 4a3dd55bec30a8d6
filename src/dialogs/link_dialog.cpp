// SPDX-License-Identifier: MIT
#include "dialogs/link_dialog.h"
#include "ui/simple_dialog.h"

#include "core/helpers.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Asks for a link's type, name and path in a modal dialog and hands them back as typed. run
// empties m_result and only save fills it, so Cancel, Escape and the close box all give nullopt.
// choose_file is a shortcut that fills the path and, if the name is blank, the name too; the type
// stays as the user set it. run does not clear the fields, so a second run on the same object
// shows the earlier text.
LinkDialog::LinkDialog(QWidget* parent, Prompts& prompts, const Platform& platform)
    : QDialog(parent), m_prompts(prompts), m_platform(platform) {
    setWindowTitle(QStringLiteral("Verknüpfung hinzufügen"));
    setModal(true);
    setFixedSize(560, 300);

    QGridLayout* grid = dialogFormGrid(this);

    m_typeCombo = new QComboBox(this);
    m_typeCombo->setObjectName(QStringLiteral("type_combo"));
    m_typeCombo->setEditable(false);
    // These texts are values as well as labels: save returns the current one unchanged as
    // Result::type, so translating them would change the result.
    m_typeCombo->addItems({QStringLiteral("website"), QStringLiteral("file"), QStringLiteral("program")});
    m_typeCombo->setCurrentIndex(0);
    grid->addWidget(captionFor(QStringLiteral("&Typ:"), m_typeCombo), 0, 0);
    grid->addWidget(m_typeCombo, 0, 1);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("name_edit"));
    grid->addWidget(captionFor(QStringLiteral("A&nzeigename:"), m_nameEdit), 1, 0);
    grid->addWidget(m_nameEdit, 1, 1);

    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName(QStringLiteral("path_edit"));
    grid->addWidget(captionFor(QStringLiteral("&URL / Dateipfad:"), m_pathEdit), 2, 0);
    grid->addWidget(m_pathEdit, 2, 1);

    auto* chooseButton = new QPushButton(QStringLiteral("&Datei / Programm auswählen"), this);
    chooseButton->setObjectName(QStringLiteral("choose_button"));
    grid->addWidget(chooseButton, 3, 1, Qt::AlignLeft);

    const auto [addButton, cancelButton] = addCancelButtonRow(this, grid, 4);
    // The file chooser must not be the default button either.
    chooseButton->setAutoDefault(false);
    chooseButton->setDefault(false);

    connect(chooseButton, &QPushButton::clicked, this, &LinkDialog::choose_file);
    connect(addButton, &QPushButton::clicked, this, &LinkDialog::save);
    connect(cancelButton, &QPushButton::clicked, this, &LinkDialog::reject);
}

std::optional<LinkDialog::Result> LinkDialog::run() {
    m_result.reset();
    m_nameEdit->setFocus(Qt::OtherFocusReason);
    exec();
    return m_result;
}

// A cancelled chooser gives an empty path and leaves both fields alone. Otherwise the path
// replaces whatever was typed, while a name such as "Karte" is kept.
void LinkDialog::choose_file() {
    const QString path =
        m_prompts.openFileName(this, QStringLiteral("Datei oder Programm auswählen"), QString(), QString());
    if (path.isEmpty())
        return;
    m_pathEdit->setText(path);
    // A name of blanks only would be refused by add_link anyway, so it counts as empty.
    if (m_nameEdit->text().trimmed().isEmpty())
        m_nameEdit->setText(get_file_name(path, m_platform));
}

void LinkDialog::save() {
    // Nothing is checked here: even empty fields close the dialog with a result, not with nullopt.
    m_result = Result{m_typeCombo->currentText(), m_nameEdit->text(), m_pathEdit->text()};
    accept();
}

// Keys that swallowReturn takes never reach QDialog, which would press a default button on Return.
// The others are passed on, and that is what lets Escape close the dialog.
void LinkDialog::keyPressEvent(QKeyEvent* event) {
    if (!swallowReturn(event))
        QDialog::keyPressEvent(event);
}

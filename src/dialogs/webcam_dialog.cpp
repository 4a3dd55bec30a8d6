// SPDX-License-Identifier: MIT
#include "dialogs/webcam_dialog.h"
#include "ui/simple_dialog.h"

#include "core/child_placement.h"
#include "ui/dialog_placement.h"
#include "ui/prompts.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
// Runs a small modal form and hands back what was typed as an optional value. The answer travels
// through m_result: run clears it and blocks in exec, the buttons fill or clear it and close the
// dialog, and run then returns it. Escape and the close box arrive at reject, which takes the same
// path as the cancel button.
constexpr int DIALOG_WIDTH = 540;
constexpr int DIALOG_HEIGHT = 210;
} // namespace

WebcamDialog::WebcamDialog(QWidget* parent, Prompts& prompts) : QDialog(parent), m_prompts(prompts) {
    setWindowTitle(QString::fromUtf8("Webcam hinzufügen"));
    setModal(true);
    setFixedSize(DIALOG_WIDTH, DIALOG_HEIGHT);

    QGridLayout* grid = dialogFormGrid(this);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("name_edit"));
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(m_nameEdit);
    nameLabel->setObjectName(QStringLiteral("name_label"));
    grid->addWidget(nameLabel, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_nameEdit, 0, 1);

    m_urlEdit = new QLineEdit(this);
    m_urlEdit->setObjectName(QStringLiteral("url_edit"));
    auto* urlLabel = new QLabel(QStringLiteral("&Webcam-URL:"), this);
    urlLabel->setBuddy(m_urlEdit);
    urlLabel->setObjectName(QStringLiteral("url_label"));
    grid->addWidget(urlLabel, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(m_urlEdit, 1, 1);

    const auto [addButton, cancelButton] = addCancelButtonRow(this, grid, 2);

    connect(addButton, &QPushButton::clicked, this, &WebcamDialog::add);
    connect(cancelButton, &QPushButton::clicked, this, &WebcamDialog::cancel);
}

std::optional<WebcamDialog::Result> WebcamDialog::run() {
    // The same object can be run again, and an answer from an earlier run must not linger. The
    // text in the fields is not cleared here.
    m_result.reset();
    placeDialogOverParent(this, QSize(DIALOG_WIDTH, DIALOG_HEIGHT));
    m_nameEdit->setFocus(Qt::OtherFocusReason);
    exec();
    return m_result;
}

void WebcamDialog::add() {
    // Stored before accept, because accept ends exec and run reads m_result next. Empty fields
    // still give a Result, not nullopt.
    m_result = Result{m_nameEdit->text(), m_urlEdit->text()};
    accept();
}

void WebcamDialog::cancel() {
    m_result.reset();
    // The qualified call skips the override below; a plain reject() would come back to cancel and
    // recurse without end.
    QDialog::reject();
}

void WebcamDialog::reject() {
    cancel();
}

void WebcamDialog::keyPressEvent(QKeyEvent* event) {
    if (!swallowReturn(event))
        QDialog::keyPressEvent(event);
}

// SPDX-License-Identifier: MIT
#include "ui/prompts.h"

#include "core/file_dialog_filter.h"
#include "ui/credentials_dialog.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace {

// The file dialog is the one of the system the program was built for.
#ifdef Q_OS_WIN
constexpr bool WINDOWS_FILE_DIALOG = true;
#else
// Every file dialog below hands this to fileDialogFilter together with the caller's filter.
constexpr bool WINDOWS_FILE_DIALOG = false;
#endif

// Box texts carry profile and tab names and program output: shown as they are, never as markup
// (the toolkit's own helpers take a text that looks like markup for rich text).
QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton) {
    // The message and question methods below all end here and differ only in icon, buttons and
    // default.
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // The default button is the one Return presses, so the questions below name their harmless
    // answer here.
    box.setDefaultButton(defaultButton);
    // Blocks the caller but runs an event loop of its own: timers and signals go on firing until
    // the box closes.
    box.exec();
    // Closing the box with Escape counts as its Cancel button, or as No where there is only Yes
    // and No.
    return box.standardButton(box.clickedButton());
}

} // namespace

void QtPrompts::information(QWidget* parent, const QString& title, const QString& text) {
    showBox(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}
void QtPrompts::warning(QWidget* parent, const QString& title, const QString& text) {
    showBox(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}
void QtPrompts::error(QWidget* parent, const QString& title, const QString& text) {
    showBox(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}
bool QtPrompts::askYesNo(QWidget* parent, const QString& title, const QString& text) {
    // True only for an explicit Yes; Return on the untouched box and Escape both give false.
    return showBox(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
}
Prompts::Answer QtPrompts::askYesNoCancel(QWidget* parent, const QString& title, const QString& text) {
    const auto button =
        showBox(parent, QMessageBox::Question, title, text,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (button == QMessageBox::Yes)
        return Answer::Yes;
    if (button == QMessageBox::No)
        return Answer::No;
    // Whatever is neither Yes nor No ends as Cancel.
    return Answer::Cancel;
}
std::optional<QString> QtPrompts::askText(QWidget* parent, const QString& title, const QString& label,
                                          const QString& initial) {
    // The text alone can't tell a cancelled prompt from an empty entry: OK on an empty field gives
    // an empty string, Cancel gives nullopt.
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}
std::optional<QColor> QtPrompts::chooseColor(QWidget* parent, const QColor& initial, const QString& title) {
    const QColor color = QColorDialog::getColor(initial, parent, title);
    // The colour dialog reports a cancel as an invalid colour.
    if (!color.isValid())
        return std::nullopt;
    return color;
}
QString QtPrompts::openFileName(QWidget* parent, const QString& title, const QString& folder,
                                const QString& filter, const QStringList& places) {
    if (places.isEmpty())
        return QFileDialog::getOpenFileName(parent, title, folder,
                                            fileDialogFilter(filter, WINDOWS_FILE_DIALOG));
    // The side bar belongs to a dialog object; the static call offers none.
    QFileDialog dialog(parent, title, folder, fileDialogFilter(filter, WINDOWS_FILE_DIALOG));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // setSidebarUrls replaces the whole list, so the new one starts from the entries the dialog
    // already has.
    QList<QUrl> sidebar = dialog.sidebarUrls();
    for (const QString& place : places) {
        const QUrl url = QUrl::fromLocalFile(place);
        // The check runs against the growing list, so a folder named twice in places, or one
        // already in the side bar, appears once.
        if (!sidebar.contains(url))
            sidebar << url;
    }
    dialog.setSidebarUrls(sidebar);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) gives an empty string for an empty list, the same answer as a cancel.
    return dialog.selectedFiles().value(0);
}
QStringList QtPrompts::openFileNames(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& filter) {
    // An empty list means that the user cancelled.
    return QFileDialog::getOpenFileNames(parent, title, folder,
                                         fileDialogFilter(filter, WINDOWS_FILE_DIALOG));
}
QString QtPrompts::saveFileName(QWidget* parent, const QString& title, const QString& suggestedPath,
                                const QString& filter) {
    // A file name at the end of suggestedPath is filled in, and the folder before it is the one
    // the dialog opens in.
    return QFileDialog::getSaveFileName(parent, title, suggestedPath,
                                        fileDialogFilter(filter, WINDOWS_FILE_DIALOG));
}
std::optional<Prompts::Credentials> QtPrompts::askCredentials(QWidget* parent, const QString& title,
                                                              const QString& heading) {
    // The dialog receives this object as its Prompts and lives only for this call, so the
    // credentials are taken from it before it goes.
    CredentialsDialog dialog(parent, title, heading, *this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.credentials();
}

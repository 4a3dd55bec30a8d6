// SPDX-License-Identifier: MIT
#include "dialogs/note_editor.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

// Builds a modal plain-text editor and controls the ways out of it. The constructor puts the text
// area above a button row and wires one button to save() and the other to reject(). save() passes
// the text to the callback and then either accepts the dialog or emits saveFailed, so after a
// failed save the text is still there to be tried again.
NoteEditor::NoteEditor(QWidget* parent, const QString& initialText, SaveCallback onSave)
    : QDialog(parent), m_onSave(std::move(onSave)) {
    setObjectName(QStringLiteral("note_editor"));
    setWindowTitle(QStringLiteral("Notiz"));
    setModal(true);
    setMinimumSize(560, 420);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("note_text"));
    m_text->setAccessibleName(QStringLiteral("Notiz"));
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setUndoRedoEnabled(true);
    m_text->setFont(QFont(QStringLiteral("Segoe UI"), 11));
    m_text->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { color: black; background: white; border: 1px solid #94A3B8; padding: 10px; }"));
    // setPlainText() also clears the undo history, so undo cannot go back past the initial text.
    m_text->setPlainText(initialText);
    column->addWidget(m_text, 1);

    auto* buttons = new QWidget(this);
    buttons->setFixedHeight(46);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("&Speichern"), buttons);
    save->setObjectName(QStringLiteral("save_button"));
    // Buttons inside a QDialog are auto-default unless told otherwise. With it off for both,
    // Return finds no default button to press.
    save->setAutoDefault(false);
    apply_named_style(save, NamedStyle::AppButton);
    auto* cancel = new QPushButton(QStringLiteral("&Abbrechen"), buttons);
    cancel->setObjectName(QStringLiteral("cancel_button"));
    cancel->setAutoDefault(false);
    apply_named_style(cancel, NamedStyle::AppButton);
    row->addWidget(save);
    row->addWidget(cancel);
    column->addWidget(buttons);

    connect(save, &QPushButton::clicked, this, &NoteEditor::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_text->setFocus();
}

void NoteEditor::save() {
    // The raw text: toPlainText() would turn no-break spaces into plain ones. Paragraph and line
    // separators (Return, Shift+Return) become line ends.
    QString text = m_text->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // Each separator is swapped for one character: a, U+2029, b, U+2028, c becomes "a\nb\nc", with
    // the length unchanged.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // m_onSave must hold a callable; an empty std::function throws std::bad_function_call.
    const QString error = m_onSave(text);
    if (error.isEmpty())
        accept();
    else
        emit saveFailed(error);
}

// The two tests overlap on purpose: matches() covers the platform's other cancel keys, key()
// covers Escape with a modifier held.
void NoteEditor::keyPressEvent(QKeyEvent* event) {
    // Escape would close the dialog and drop the typed text; only "Abbrechen" and the close box
    // discard it.
    if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

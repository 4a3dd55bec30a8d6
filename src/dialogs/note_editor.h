// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <functional>

class QPlainTextEdit;

// The modal editor of a tab's note. "Speichern" hands the text to the save callback, which returns
// an error text (empty on success); on success the editor closes, otherwise it stays open.
class NoteEditor : public QDialog {
    Q_OBJECT
public:
    using SaveCallback = std::function<QString(const QString& text)>;

    NoteEditor(QWidget* parent, const QString& initialText, SaveCallback onSave);

    QPlainTextEdit* textArea() const { return m_text; }

signals:
    void saveFailed(const QString& error);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void save();

    QPlainTextEdit* m_text;
    SaveCallback m_onSave;
};

// SPDX-License-Identifier: MIT
#include "ui/text_var.h"
#include "core/shown_text.h"

#include <QLabel>

// Keeps one text; set() signals real changes and bind() connects labels to that signal.
TextVar::TextVar(QString initial, QObject* parent) : QObject(parent), m_text(std::move(initial)) {}

void TextVar::set(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit changed(m_text);
}

void TextVar::bind(QLabel* label) {
    label->setText(textAsShown(m_text));
    // With the label as context, the connection ends when either object is destroyed.
    connect(this, &TextVar::changed, label,
            [label](const QString& text) { label->setText(textAsShown(text)); });
}

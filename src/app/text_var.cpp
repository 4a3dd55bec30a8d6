// SPDX-License-Identifier: MIT
#include "app/text_var.h"

#include <QLabel>

// Holds one text and passes each real change on to its bound labels; setting an equal text again
// emits nothing.
TextVar::TextVar(QString initial, QObject* parent) : QObject(parent), m_text(std::move(initial)) {}

void TextVar::set(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit changed(m_text);
}

void TextVar::bind(QLabel* label) {
    label->setText(m_text);
    connect(this, &TextVar::changed, label, &QLabel::setText);
}

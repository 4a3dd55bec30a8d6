// SPDX-License-Identifier: MIT
#pragma once

#include "ui/theme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// A page of the settings dialog: controls top to bottom, each with its own gap above and below
// (adjacent gaps add up), left-aligned unless a control fills the width.
class SettingsColumn {
public:
    SettingsColumn(QWidget* page, int padding) : m_page(page), m_layout(new QVBoxLayout(page)) {
        m_layout->setContentsMargins(padding, padding, padding, padding);
        m_layout->setSpacing(0);
    }

    QWidget* page() const { return m_page; }

    void add(QWidget* widget, int above = 0, int below = 0, bool fill = false, int stretch = 0) {
        space(above);
        if (fill)
            m_layout->addWidget(widget, stretch);
        else
            m_layout->addWidget(widget, stretch, Qt::AlignLeft);
        space(below);
    }
    void add(QLayout* row, int above = 0, int below = 0, int stretch = 0) {
        space(above);
        m_layout->addLayout(row, stretch);
        space(below);
    }
    // Free space at the bottom, so the controls stay at the top.
    void finish() { m_layout->addStretch(1); }

    QLabel* title(const QString& text, int pointSize, int above = 0, int below = 0) {
        auto* label = new QLabel(text, m_page);
        label->setTextFormat(Qt::PlainText);
        label->setFont(uiFont(pointSize, true));
        add(label, above, below);
        return label;
    }
    // Hint text in the muted colour; wrapAt > 0 breaks lines at that width.
    QLabel* hint(const QString& text, int above = 0, int below = 0, int wrapAt = 0) {
        auto* label = new QLabel(text, m_page);
        label->setTextFormat(Qt::PlainText);
        setWidgetColors(label, QColor(), QColor("#64748B"));
        if (wrapAt > 0) {
            label->setWordWrap(true);
            label->setMaximumWidth(wrapAt);
        }
        add(label, above, below, wrapAt > 0);
        return label;
    }
    void separator(int above, int below) {
        auto* line = new QFrame(m_page);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        add(line, above, below, true);
    }

private:
    void space(int pixels) {
        if (pixels > 0)
            m_layout->addSpacing(pixels);
    }

    QWidget* m_page;
    QVBoxLayout* m_layout;
};

// A push button of the settings pages; it never reacts to Return meant for a field.
inline QPushButton* settingsButton(const QString& text, QWidget* parent, const char* objectName) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoDefault(false);
    button->setDefault(false);
    // Room around the text, as ordinary buttons of the program have.
    button->setMinimumWidth(button->sizeHint().width() + 16);
    return button;
}

// SPDX-License-Identifier: MIT
#include "app/deletion_notice.h"

#include "app/eliding_label.h"
#include "ui/text_fit.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace {

// A long name is cut here so the words around it and the button stay in sight.
constexpr int MAX_NAME_WIDTH = 260;

} // namespace

DeletionNotice::DeletionNotice(QWidget* parent)
    : QWidget(parent), m_text(nullptr), m_button(nullptr), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("deletion_notice"));
    // The gap to the maker's mark belongs to the notice, so a hidden notice leaves none.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 18, 0);
    outer->setSpacing(0);
    // A white box like the status boxes, lower than they are so the footer keeps its height.
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("deletion_notice_box"));
    box->setFixedHeight(32);
    setWidgetColors(box, Qt::white);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 0, 4, 0);
    row->setSpacing(8);
    m_text = new ElidingLabel(box);
    m_text->setObjectName(QStringLiteral("deletion_notice_label"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(uiFont(9, true));
    setWidgetColors(m_text, QColor(), QColor("#334155"));
    row->addWidget(m_text, 1);
    m_button = new QPushButton(QString::fromUtf8("Rückgängig"), box);
    m_button->setObjectName(QStringLiteral("undo_button"));
    apply_named_style(m_button, NamedStyle::SmallButton);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setToolTip(QStringLiteral("Strg+Z"));
    row->addWidget(m_button);
    outer->addWidget(box, 0, Qt::AlignVCenter);

    m_timer->setSingleShot(true);
    m_timer->setInterval(DEFAULT_DURATION_MS);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    connect(m_button, &QPushButton::clicked, this, &DeletionNotice::undoRequested);
    hide();
}

void DeletionNotice::showDeleted(const QString& name) {
    const QString shownName = elidedToWidth(name, m_text->font(), MAX_NAME_WIDTH);
    const QString pattern = QString::fromUtf8("„%1“ gelöscht");
    m_text->setText(pattern.arg(shownName));
    m_text->setToolTip(shownName == name ? QString() : pattern.arg(name));
    show();
    m_timer->start();
}

int DeletionNotice::durationMs() const {
    return m_timer->interval();
}

void DeletionNotice::setDurationMs(int ms) {
    m_timer->setInterval(ms);
}

QString DeletionNotice::text() const {
    return m_text->text();
}

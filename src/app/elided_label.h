// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// One line of text that ends in "…" when it does not fit; it never pushes its neighbours aside.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, QWidget* parent);

    const QString& text() const { return m_text; }
    void setTextColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QWidget>

// The left part of a list row, painted in one widget: icon (or "[ ]"), name and under it the path,
// both cut off with "…" when the row is too narrow. One widget instead of five keeps the
// re-draw of a tab with a thousand entries fast.
class EntryRowText : public QWidget {
    Q_OBJECT
public:
    EntryRowText(const QPixmap& icon, const QString& name, const QString& path, const QFont& nameFont,
                 QWidget* parent);

    const QString& name() const { return m_name; }
    const QString& path() const { return m_path; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int headerHeight() const;

    QPixmap m_icon;
    QString m_name;
    QString m_path;
    QFont m_nameFont;
    QFont m_pathFont;
    QFont m_placeholderFont;
};

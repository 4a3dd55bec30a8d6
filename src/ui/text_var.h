// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;

// An observable text bound to labels: setting it changes the bound labels at once.
class TextVar : public QObject {
    Q_OBJECT
public:
    explicit TextVar(QString initial = {}, QObject* parent = nullptr);

    const QString& get() const { return m_text; }
    void set(const QString& text);
    // Shows the value in the label now and on every change.
    void bind(QLabel* label);

signals:
    void changed(const QString& text);

private:
    QString m_text;
};

// SPDX-License-Identifier: MIT
#include "ui/pressable_accessible.h"

#include "ui/clickable_label.h"
#include "ui/pressable_frame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>

namespace {

// Read as a button, not as static text or a bare frame; pressing it does what a click does.
class PressableAccessible : public QAccessibleWidget {
public:
    explicit PressableAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty())
            return own;
        // Its text, or while it says nothing yet, what it does.
        const auto* label = qobject_cast<const QLabel*>(widget());
        if (label && !label->text().isEmpty())
            return label->text();
        return widget()->accessibleDescription();
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            QMetaObject::invokeMethod(widget(), "activate");
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* pressableFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    // Asked once per class from the most derived one up; a label not made pressable stays text.
    if (className == QLatin1String("ClickableLabel")) {
        auto* label = static_cast<ClickableLabel*>(object);
        return label->pressableByKeyboard() ? new PressableAccessible(label) : nullptr;
    }
    if (className == QLatin1String("PressableFrame"))
        return new PressableAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void installPressableAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(pressableFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

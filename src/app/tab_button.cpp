// SPDX-License-Identifier: MIT
#include "app/tab_button.h"

#include "ui/focus_ring.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// A label would be read as static text; these are tabs (or the plus) to choose and press.
class TabButtonAccessible : public QAccessibleWidget {
public:
    explicit TabButtonAccessible(TabButton* button)
        : QAccessibleWidget(button, button->kind() == TabButton::Kind::PageTab ? QAccessible::PageTab
                                                                               : QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked()"));
    }

    QString text(QAccessible::Text t) const override {
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return button()->text();
        return own;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->kind() == TabButton::Kind::PageTab) {
            s.selectable = true;
            s.selected = button()->isSelected();
        }
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction())
            button()->activate();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    TabButton* button() const { return static_cast<TabButton*>(widget()); }
};

QAccessibleInterface* tabButtonFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TabButton") && object && object->isWidgetType())
        return new TabButtonAccessible(static_cast<TabButton*>(object));
    return nullptr;
}

void installTabButtonAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(tabButtonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// A solid frame of the given width along the inside of a rectangle.
void fillFrame(QPainter& painter, const QRect& r, int width, const QColor& colour) {
    painter.fillRect(QRect(r.left(), r.top(), r.width(), width), colour);
    painter.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), colour);
    painter.fillRect(QRect(r.left(), r.top() + width, width, r.height() - 2 * width), colour);
    painter.fillRect(QRect(r.right() - width + 1, r.top() + width, width, r.height() - 2 * width), colour);
}

} // namespace

TabButton::TabButton(const QString& text, QWidget* parent, Kind kind)
    : ClickableLabel(text, parent), m_kind(kind) {
    installTabButtonAccessibility();
    // Tab only: a click must not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
}

void TabButton::setLook(const Look& look) {
    if (look == m_look)
        return;
    const bool newText = !m_textColourSet || look.text != m_look.text;
    m_look = look;
    applyMargins();
    // Selection and hover change only the background: the palette (a propagation to the button's
    // children and a style pass) only for a new text colour.
    if (newText) {
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, look.text);
        setPalette(colours);
        m_textColourSet = true;
    }
    update();
}

void TabButton::applyMargins() {
    // A framed label indents its text by half an "x" and is one "x" wider; the buttons keep the
    // same room around their texts.
    const int indent = fontMetrics().horizontalAdvance(QLatin1Char('x'));
    const int x = m_look.border + m_look.padX;
    const int y = m_look.border + m_look.padY;
    setContentsMargins(x + indent / 2, y, x + indent - indent / 2, y);
}

void TabButton::changeEvent(QEvent* event) {
    ClickableLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyMargins();
}

QColor TabButton::borderColor() const {
    return m_look.background.darker(135);
}

void TabButton::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        const QRect all = rect();
        painter.fillRect(all, m_look.background);
        const int b = m_look.border;
        if (b > 0)
            fillFrame(painter, all, b, borderColor());
        // The keyboard's place, inside the border in the text colour, which reads on the background.
        if (hasFocus() && m_keyboardFocus)
            fillFrame(painter, all.adjusted(b, b, -b, -b), 2, m_look.text);
    }
    // The text, inside border and padding, as a label without focus draws it.
    Q_UNUSED(event);
    QPainter painter(this);
    drawPlainText(painter);
}

void TabButton::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (m_kind == Kind::PageTab && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// Not the label's handlers: those turn a focused label into a text document, as above.
void TabButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    m_keyboardFocus = focusByKeyboard(event->reason(), m_keyboardFocus);
    update();
}

void TabButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TabButton::keyPressEvent(QKeyEvent* event) {
    if (isPressKey(event)) {
        event->accept();
        activate();
        return;
    }
    if (event->modifiers() & ~Qt::KeypadModifier) {
        ClickableLabel::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        event->accept();
        emit stepRequested(-1);
        return;
    case Qt::Key_Right:
        event->accept();
        emit stepRequested(1);
        return;
    default:
        ClickableLabel::keyPressEvent(event);
    }
}

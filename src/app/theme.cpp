// SPDX-License-Identifier: MIT
#include "app/theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace {

QFont segoe(int pointSize, bool italic = false) {
    QFont font(QStringLiteral("Segoe UI"), pointSize);
    font.setItalic(italic);
    return font;
}

} // namespace

void setup_theme() {
    // If the style cannot be created, the current one stays and only the colours below are
    // applied.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor("#F3F5F8"));
    palette.setColor(QPalette::WindowText, QColor("#1F2937"));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor("#F1F4F8"));
    palette.setColor(QPalette::Text, QColor("#1F2937"));
    palette.setColor(QPalette::Button, QColor("#F7F9FB"));
    palette.setColor(QPalette::ButtonText, QColor("#1F2937"));
    palette.setColor(QPalette::Highlight, QColor("#2563EB"));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor("#FFFFE1"));
    palette.setColor(QPalette::ToolTipText, QColor("#1F2937"));
    palette.setColor(QPalette::PlaceholderText, QColor("#7A8492"));
    // The calls above without a group set a role for all groups, disabled included, so these three
    // must come after them or their grey would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor("#9AA3AF"));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#9AA3AF"));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#9AA3AF"));
    QApplication::setPalette(palette);
}

void create_styles() {
    // Paddings per style; fonts are set on the widget itself (faster than style-sheet fonts).
    const QString sheet = QStringLiteral(
        "QPushButton[namedStyle=\"App.TButton\"] { padding: 7px 10px; }"
        "QPushButton[namedStyle=\"Small.TButton\"] { padding: 4px 7px; }"
        "QLabel[namedStyle=\"DropZone.TLabel\"] { color: #5B6B82; }"
        "QLabel[namedStyle=\"Footer.TLabel\"] { color: #7A8492; }");
    // The cast gives null when there is no application object or one without widgets; the sheet is
    // then not set.
    if (auto* app = qobject_cast<QApplication*>(QApplication::instance()))
        app->setStyleSheet(sheet);
}

void apply_named_style(QWidget* widget, const char* style) {
    const QByteArray name(style);
    // The selectors in create_styles match on this property. Qt does not check them again by
    // itself once a widget is polished, so name the style before the widget is shown.
    widget->setProperty("namedStyle", QString::fromLatin1(name));
    // As a QByteArray the name is compared by content, not by address. An unknown name still sets
    // the property but leaves the font as it was.
    if (name == NamedStyle::AppButton)
        widget->setFont(segoe(10));
    else if (name == NamedStyle::SmallButton)
        widget->setFont(segoe(9));
    else if (name == NamedStyle::DropZoneLabel)
        widget->setFont(segoe(10, true));
    else if (name == NamedStyle::FooterLabel)
        widget->setFont(segoe(8));
}

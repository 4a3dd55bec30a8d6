// SPDX-License-Identifier: MIT
#include "ui/theme.h"

#include "ui/emoji_text.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

// Gives the application a light Fusion look and dresses single widgets by style name.
// setup_theme() installs the proxy style and the palette; create_styles() adds the proxy only
// where it is not yet in place. apply_named_style() stores the name in the widget's "namedStyle"
// property, which the proxy reads back when it measures a push button, while fonts and label
// colours are set on the widget directly. The proxy also takes over the drawing of one-line texts
// with emoji.
void setLook(QWidget* widget, const QFont& font, const QColor& text) {
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

// Paddings of the named button styles, applied by the style itself: a style sheet on the whole
// application would slow down every widget of a page with hundreds of entries.
class NamedStyleProxy : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        if (type == CT_PushButton && widget) {
            const QString name = widget->property("namedStyle").toString();
            // 10 px of padding left and right, 7 above and below, and 4 more in each direction:
            // contents of 60 x 16 give 84 x 34.
            if (name == QLatin1String(NamedStyle::AppButton))
                return {contents.width() + 2 * 10 + 4, contents.height() + 2 * 7 + 4};
            if (name == QLatin1String(NamedStyle::SmallButton))
                return {contents.width() + 2 * 7 + 4, contents.height() + 2 * 4 + 4};
        }
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }

    // Labels, buttons and combo boxes draw their texts here: emoji in colour. Texts of several
    // lines or with wrapping, and texts without emoji, are drawn as the base style does.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole) const override {
        if ((flags & Qt::TextWordWrap) || text.contains(QLatin1Char('\n')) || emojiFormats(text).isEmpty()) {
            QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
            return;
        }
        QString shown = text;
        // Either flag means "&" is markup here: "&Datei && mehr" becomes "Datei & mehr", while a
        // single "&" at the very end stays.
        if (flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic)) {
            shown.clear();
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
                    ++i; // "&&" is a literal ampersand, "&x" marks the shortcut x
                shown.append(text.at(i));
            }
        }
        painter->save();
        // NoRole keeps the pen the caller has set; otherwise only its width carries over.
        if (textRole != QPalette::NoRole)
            painter->setPen(QPen(palette.brush(textRole), painter->pen().widthF()));
        drawEmojiText(*painter, rect, flags, shown, painter->font());
        painter->restore();
    }
};

} // namespace

void setup_theme() {
    // create() returns null for a style it does not know, and the default look then stays. The
    // proxy takes ownership of the Fusion style, and the application of the proxy.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new NamedStyleProxy(fusion));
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
    // setColor() without a group writes to all groups, so the disabled greys have to come after
    // the general colours or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor("#9AA3AF"));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#9AA3AF"));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#9AA3AF"));
    QApplication::setPalette(palette);
}

void create_styles() {
    // Without the light theme, fall back to the toolkit's neutral built-in look.
    if (!dynamic_cast<NamedStyleProxy*>(QApplication::style())) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(new NamedStyleProxy(fusion));
    }
}

void apply_named_style(QWidget* widget, const char* style) {
    const QByteArray name(style);
    widget->setProperty("namedStyle", QString::fromLatin1(name));
    // QByteArray compares the characters, not the pointers, so any string with the same text
    // matches. An unknown name changes neither font nor colours.
    if (name == NamedStyle::AppButton)
        widget->setFont(uiFont(10));
    else if (name == NamedStyle::SmallButton)
        widget->setFont(uiFont(9));
    else if (name == NamedStyle::DropZoneLabel)
        setLook(widget, uiFont(10, false, true), QColor("#5B6B82"));
    else if (name == NamedStyle::FooterLabel)
        setLook(widget, uiFont(8), QColor("#7A8492"));
}

QFont uiFont(int pointSize, bool bold, bool italic) {
    QFont font(QStringLiteral("Segoe UI"), pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void setWidgetColors(QWidget* widget, const QColor& background, const QColor& text) {
    // Starting from the widget's own palette keeps the roles that are not set here.
    QPalette palette = widget->palette();
    if (background.isValid()) {
        // A plain widget does not fill itself with its Window colour unless told to.
        widget->setAutoFillBackground(true);
        palette.setColor(QPalette::Window, background);
    }
    if (text.isValid())
        palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
}

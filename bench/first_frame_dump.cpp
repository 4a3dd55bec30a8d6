// SPDX-License-Identifier: MIT
#include "first_frame_dump.h"

#include "paint_recording.h"
#include "widget_tree_format.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>

namespace wt = widget_tree;

namespace {

// The Qt classes the replica builds; anything else is drawn from its recorded paint.
const char* const kBuildable[] = {"QLabel",         "QPushButton", "QToolButton", "QCheckBox",
                                  "QRadioButton",   "QLineEdit",   "QComboBox",   "QScrollArea",
                                  "QStackedWidget", "QScrollBar",  "QFrame",      "QAbstractScrollArea",
                                  "QWidget"};

// Climbs from the widget's own class to its bases and compares each level with the whole list, so
// the closest base wins whatever the order of kBuildable. A custom class derived from QFrame gives
// QFrame, while a QProgressBar, which is not listed, climbs on to QWidget.
QString nearestQtClass(const QWidget* widget) {
    for (const QMetaObject* meta = widget->metaObject(); meta; meta = meta->superClass())
        for (const char* name : kBuildable)
            if (qstrcmp(meta->className(), name) == 0)
                return QString::fromLatin1(name);
    return QStringLiteral("QWidget");
}

// Goes by the meta-object's name: a subclass without Q_OBJECT reports its Qt base and so counts as
// a Qt class, while a class in a namespace reports the namespace first.
bool isOwnClass(const QWidget* widget) {
    return widget->metaObject()->className()[0] != 'Q';
}

// JSON strings can't hold arbitrary bytes, hence Base64.
QString raw(const QPixmap& pixmap) {
    return QString::fromLatin1(rawImage(pixmap.toImage()).toBase64());
}

QString picture(QWidget* widget) {
    return QString::fromLatin1(recordPaint(widget).toBase64());
}

QJsonArray rect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// Keeps only brushes that were explicitly set, and of each only the colour. Keys are numeric
// "group/role" pairs: the active group (0) with the button role (1) becomes "0/1", with a value
// such as "#FF16A34A", alpha first.
QJsonObject ownPalette(const QWidget* widget) {
    QJsonObject result;
    const QPalette palette = widget->palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            if (palette.isBrushSet(g, r))
                result[QStringLiteral("%1/%2").arg(group).arg(role)] =
                    palette.color(g, r).name(QColor::HexArgb);
        }
    return result;
}

// Qt gives the viewport and the scroll bar containers of a scroll area object names with this
// prefix.
bool isScrollAreaInternal(const QWidget* widget) {
    return widget->objectName().startsWith(QLatin1String("qt_scrollarea_"));
}

// Flattens the widget tree into an array, parents before their children. A reader can therefore
// build the widgets in array order and find each parent already made; the root has parent -1.
class TreeWriter {
public:
    // Writes one widget and then recurses. A hidden widget ends its branch, since nothing below it
    // can be visible either.
    void add(QWidget* widget, int parent) {
        if (!widget->isVisible())
            return; // not in the frame
        // Taken before the recursion, so a parent's id is smaller than those of its children and
        // equals its index in the array.
        const int id = m_next++;
        QJsonObject w;
        w[wt::Id] = id;
        w[wt::Parent] = parent;
        w[wt::Class] = QString::fromLatin1(widget->metaObject()->className());
        w[wt::QtClass] = nearestQtClass(widget);
        w[wt::Name] = widget->objectName();
        w[wt::Geometry] = rect(widget->geometry());
        // From here on several keys are written only when they differ from Qt's default or were
        // set on purpose; a missing key means the default.
        if (!widget->isEnabled())
            w[wt::Enabled] = false;
        if (const QMargins m = widget->contentsMargins(); !m.isNull())
            w[wt::ContentsMargins] = QJsonArray{m.left(), m.top(), m.right(), m.bottom()};
        // Set only when the widget was given a font of its own; an inherited font is left to come
        // from the parent again.
        if (widget->testAttribute(Qt::WA_SetFont))
            w[wt::Font] = widget->font().toString();
        if (!widget->styleSheet().isEmpty())
            w[wt::StyleSheet] = widget->styleSheet();
        if (widget->testAttribute(Qt::WA_SetPalette))
            w[wt::Palette] = ownPalette(widget);
        if (widget->autoFillBackground())
            w[wt::AutoFill] = true;
        QJsonObject properties;
        // Dynamic properties matter because style sheet selectors can depend on them. Names
        // starting with _q_ are reserved for Qt's own use.
        for (const QByteArray& name : widget->dynamicPropertyNames())
            if (!name.startsWith("_q_"))
                properties[QString::fromLatin1(name)] = QJsonValue::fromVariant(widget->property(name));
        if (!properties.isEmpty())
            w[wt::Properties] = properties;
        // The casts from here on don't exclude each other: a QLabel is a QFrame too, so it gets
        // the frame keys as well as the label keys.
        if (auto* frame = qobject_cast<QFrame*>(widget)) {
            w[wt::FrameStyle] = frame->frameStyle();
            w[wt::LineWidth] = frame->lineWidth();
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            w[wt::Text] = label->text();
            w[wt::Alignment] = static_cast<int>(label->alignment());
            w[wt::WordWrap] = label->wordWrap();
            w[wt::TextFormat] = static_cast<int>(label->textFormat());
            w[wt::Margin] = label->margin();
            w[wt::Indent] = label->indent();
            if (const QPixmap pixmap = label->pixmap(); !pixmap.isNull())
                w[wt::Pixmap] = raw(pixmap);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            w[wt::Text] = button->text();
            w[wt::IconSize] = QJsonArray{button->iconSize().width(), button->iconSize().height()};
            // Rendered at the button's icon size, because an icon may hold several sizes or draw
            // itself.
            if (!button->icon().isNull())
                w[wt::Icon] = raw(button->icon().pixmap(button->iconSize()));
            if (auto* push = qobject_cast<QPushButton*>(widget))
                w[wt::Flat] = push->isFlat();
        }
        if (auto* tool = qobject_cast<QToolButton*>(widget)) {
            w[wt::ArrowType] = tool->arrowType();
            w[wt::AutoRaise] = tool->autoRaise();
            w[wt::ButtonStyle] = tool->toolButtonStyle();
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QJsonArray items;
            for (int i = 0; i < combo->count(); ++i)
                items.append(combo->itemText(i));
            w[wt::Items] = items;
            w[wt::CurrentIndex] = combo->currentIndex();
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            w[wt::Text] = edit->text();
            w[wt::Placeholder] = edit->placeholderText();
        }
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
            w[wt::ScrollBars] =
                QJsonArray{area->horizontalScrollBarPolicy(), area->verticalScrollBarPolicy()};
            // Four numbers in fixed order: minimum, maximum, page step, value. They preserve the
            // scroll position and the handle's size without the content that produced them.
            const auto range = [](const QScrollBar* bar) {
                return QJsonArray{bar->minimum(), bar->maximum(), bar->pageStep(), bar->value()};
            };
            w[QStringLiteral("hRange")] = range(area->horizontalScrollBar());
            w[QStringLiteral("vRange")] = range(area->verticalScrollBar());
            if (auto* scroll = qobject_cast<QScrollArea*>(widget))
                w[wt::WidgetResizable] = scroll->widgetResizable();
            // A scroll area's content is painted on its viewport, a widget of its own, so the
            // picture of the area alone would hold little more than the frame.
            if (isOwnClass(widget))
                w[wt::ViewportPicture] = picture(area->viewport());
        }
        if (isOwnClass(widget))
            w[wt::Picture] = picture(widget);
        // Appended before the children are visited, which gives the parent-first order.
        m_widgets.append(w);

        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        // Qt keeps child widgets in stacking order, so writing them in this order keeps the
        // overlaps right.
        for (QObject* child : widget->children()) {
            auto* childWidget = qobject_cast<QWidget*>(child);
            // Dialogs, menus and other windows can be children too, but they are not part of this
            // window's frame.
            if (!childWidget || childWidget->isWindow())
                continue;
            if (area && isScrollAreaInternal(childWidget)) {
                // The replica's own scroll area makes these; only what a QScrollArea holds is ours.
                if (childWidget == area->viewport() && !isOwnClass(widget))
                    for (QObject* inner : childWidget->children())
                        if (auto* innerWidget = qobject_cast<QWidget*>(inner))
                            add(innerWidget, id);
                continue;
            }
            add(childWidget, id);
        }
    }

    QJsonArray widgets() const { return m_widgets; }

private:
    QJsonArray m_widgets;
    int m_next = 0;
};

// The size comparison catches a short write, and flush() catches an error that shows only when the
// buffer reaches the system, such as a full disk.
bool writeTree(QWidget* window, const QString& path) {
    TreeWriter writer;
    writer.add(window, -1);
    QJsonObject root;
    root[wt::Widgets] = writer.widgets();
    root[wt::Title] = window->windowTitle();
    root[wt::WindowSize] = QJsonArray{window->width(), window->height()};
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Indented);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

// Application-wide event filter that waits for the first paint in the window, then dumps and ends
// the process. The window is its QObject parent and deletes it if it goes first.
class DumpAfterFirstPaint : public QObject {
public:
    DumpAfterFirstPaint(QWidget* window, QString path)
        : QObject(window), m_window(window), m_path(std::move(path)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The cheap flag comes first, as this runs for each event of the application.
        // isWidgetType() makes the cast valid, and comparing window() accepts a paint of any child
        // widget as well as of the window itself.
        if (!m_armed && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            // Set before the timer is queued: the recording and the grab cause paint events that
            // pass through here again and must not start a second dump.
            m_armed = true;
            // Once the frame is complete: recording paints from inside a paint event would nest them.
            QTimer::singleShot(0, this, [this] {
                // The frame beside it, to compare with the replica's.
                const bool written = writeTree(m_window, m_path) &&
                                     m_window->grab().save(m_path + QStringLiteral(".png"), "PNG");
                std::fprintf(stderr, "first-frame dump %s: %s\n", qPrintable(m_path),
                             written ? "written" : "FAILED");
                // std::_Exit runs no destructors or exit handlers and need not flush streams, so
                // the message is pushed out first. The exit code is 0 for a complete dump and 3 if
                // either file failed.
                std::fflush(stderr);
                std::_Exit(written ? 0 : 3);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    QString m_path;
    bool m_armed = false;
};

} // namespace

// Needs an existing QApplication and has to be called before the window is first painted,
// otherwise the dump waits for a later paint.
bool installFirstFrameDump(QWidget* window) {
    const QString path = qEnvironmentVariable("DASHBOARD_FIRST_FRAME_DUMP");
    if (path.isEmpty())
        return false;
    qApp->installEventFilter(new DumpAfterFirstPaint(window, path));
    return true;
}

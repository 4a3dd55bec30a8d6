// SPDX-License-Identifier: MIT
// The start-up floor of the dashboard: its first frame rebuilt from the widget tree the dashboard
// itself wrote (DASHBOARD_FIRST_FRAME_DUMP), with none of its logic: the same widgets, places, texts,
// fonts, palettes and style, the paints of the program's own widget classes replayed from their
// recording. REPLICA_TREE names the file. Ends after its first paint as the dashboard does with
// DASHBOARD_EXIT_AFTER_FIRST_FRAME, or stays until it is ended; REPLICA_GRAB saves its frame instead.
#include "app/first_frame_probe.h"
#include "paint_recording.h"
#include "ui/font_warm_up.h"
#include "ui/theme.h"
#include "widget_tree_format.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <map>

namespace wt = widget_tree;

namespace {

// The recording travels as base64 text in the JSON; a missing value decodes to an empty array.
QByteArray pictureFrom(const QJsonValue& value) {
    return QByteArray::fromBase64(value.toString().toLatin1());
}

// Needs a running QApplication, as every QPixmap does. The decoded bytes are a raw image for
// fromRawImage(), not a PNG.
QPixmap pixmapFrom(const QJsonValue& value) {
    return QPixmap::fromImage(fromRawImage(QByteArray::fromBase64(value.toString().toLatin1())));
}

// A widget of the program's own: it replays what it painted.
class PictureWidget : public QWidget {
public:
    PictureWidget(QByteArray picture, QWidget* parent) : QWidget(parent), m_picture(std::move(picture)) {}

protected:
    // Replays the whole recording at each paint, whatever region was asked for; Qt clips the rest.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        replayPaint(painter, m_picture);
    }

private:
    QByteArray m_picture;
};

// A scroll area of the program's own (an entry view): frame and viewport replayed, the scroll bars real.
class PictureScrollArea : public QAbstractScrollArea {
public:
    PictureScrollArea(QByteArray frame, QByteArray viewport, QWidget* parent)
        : QAbstractScrollArea(parent), m_frame(std::move(frame)), m_viewport(std::move(viewport)) {}

protected:
    // QAbstractScrollArea hands the paint events of its viewport to this method, so the painter
    // has to be opened on viewport() and not on the area itself.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        replayPaint(painter, m_viewport);
    }
    // A paint event arriving here is for the area itself, its frame; those for the viewport go to
    // paintEvent() without passing this override. Returning true keeps the base class from drawing
    // its own frame over the replayed one.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QPainter painter(this);
            replayPaint(painter, m_frame);
            return true;
        }
        return QAbstractScrollArea::event(event);
    }

private:
    QByteArray m_frame;
    QByteArray m_viewport;
};

// Chooses the class for one recorded widget. The recordings are tested before the class name, and
// the viewport recording before the plain one, because a scroll area of the program carries both
// and would otherwise become a PictureWidget. A class name not listed falls back to a bare
// QWidget, which still holds its place and its children. The parent owns the result.
QWidget* create(const QJsonObject& w, QWidget* parent) {
    const QString qtClass = w[wt::QtClass].toString();
    if (w.contains(wt::ViewportPicture))
        return new PictureScrollArea(pictureFrom(w[wt::Picture]), pictureFrom(w[wt::ViewportPicture]),
                                     parent);
    if (w.contains(wt::Picture))
        return new PictureWidget(pictureFrom(w[wt::Picture]), parent);
    if (qtClass == QLatin1String("QLabel"))
        return new QLabel(parent);
    if (qtClass == QLatin1String("QPushButton"))
        return new QPushButton(parent);
    if (qtClass == QLatin1String("QToolButton"))
        return new QToolButton(parent);
    if (qtClass == QLatin1String("QCheckBox"))
        return new QCheckBox(parent);
    if (qtClass == QLatin1String("QRadioButton"))
        return new QRadioButton(parent);
    if (qtClass == QLatin1String("QLineEdit"))
        return new QLineEdit(parent);
    if (qtClass == QLatin1String("QComboBox"))
        return new QComboBox(parent);
    if (qtClass == QLatin1String("QScrollArea"))
        return new QScrollArea(parent);
    if (qtClass == QLatin1String("QStackedWidget"))
        return new QStackedWidget(parent);
    if (qtClass == QLatin1String("QScrollBar"))
        return new QScrollBar(parent);
    // A plain frame has no viewport or scroll bars, so the scroll area steps in configure() and
    // build() pass over it.
    if (qtClass == QLatin1String("QFrame") || qtClass == QLatin1String("QAbstractScrollArea"))
        return new QFrame(parent);
    return new QWidget(parent);
}

// Expects minimum, maximum, page step and value, in this order; an array of another length, or a
// missing one, leaves the bar as it is. The range has to come before the value, which is clamped
// to it: with [0, 400, 100, 250] a new bar, still at its default 0 to 99, would stop at 99.
void applyRange(QScrollBar* bar, const QJsonValue& value) {
    const QJsonArray range = value.toArray();
    if (range.size() != 4)
        return;
    bar->setRange(range[0].toInt(), range[1].toInt());
    bar->setPageStep(range[2].toInt());
    bar->setValue(range[3].toInt());
}

// Applies the recorded state to a widget that create() or main() made. The casts below are not
// exclusive: a QToolButton passes through the button block and its own, and a label is also a
// frame. Keys tested with contains() leave Qt's default or the inherited value when they are
// missing; the others are read as 0, false or empty text.
void configure(QWidget* widget, const QJsonObject& w) {
    widget->setObjectName(w[wt::Name].toString());
    const QJsonObject properties = w[wt::Properties].toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        widget->setProperty(it.key().toLatin1().constData(), it.value().toVariant());
    // Set only when recorded, so that other widgets go on inheriting the font of their parent.
    if (w.contains(wt::Font)) {
        QFont font;
        font.fromString(w[wt::Font].toString());
        widget->setFont(font);
    }
    if (w.contains(wt::Palette)) {
        // Starts from the widget's current palette, so roles that were not recorded keep their
        // colours. Each key is group/role as numbers: "0/10" is the Active group and the Window
        // role.
        QPalette palette = widget->palette();
        const QJsonObject roles = w[wt::Palette].toObject();
        for (auto it = roles.begin(); it != roles.end(); ++it) {
            const QStringList parts = it.key().split(QLatin1Char('/'));
            palette.setColor(static_cast<QPalette::ColorGroup>(parts.value(0).toInt()),
                             static_cast<QPalette::ColorRole>(parts.value(1).toInt()),
                             QColor(it.value().toString()));
        }
        widget->setPalette(palette);
    }
    if (w.contains(wt::StyleSheet))
        widget->setStyleSheet(w[wt::StyleSheet].toString());
    widget->setAutoFillBackground(w[wt::AutoFill].toBool());
    // A missing value counts as enabled, unlike the other flags, which default to false.
    widget->setEnabled(w[wt::Enabled].toBool(true));
    if (auto* frame = qobject_cast<QFrame*>(widget); frame && w.contains(wt::FrameStyle)) {
        frame->setFrameStyle(w[wt::FrameStyle].toInt());
        frame->setLineWidth(w[wt::LineWidth].toInt());
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setTextFormat(static_cast<Qt::TextFormat>(w[wt::TextFormat].toInt()));
        label->setAlignment(static_cast<Qt::Alignment>(w[wt::Alignment].toInt()));
        label->setWordWrap(w[wt::WordWrap].toBool());
        label->setMargin(w[wt::Margin].toInt());
        label->setIndent(w[wt::Indent].toInt());
        // A label shows either a pixmap or a text, and setting one drops the other, so only the
        // recorded kind is set.
        if (w.contains(wt::Pixmap))
            label->setPixmap(pixmapFrom(w[wt::Pixmap]));
        else
            label->setText(w[wt::Text].toString());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(w[wt::Text].toString());
        const QJsonArray size = w[wt::IconSize].toArray();
        // The icon is a plain pixmap without other sizes, so the recorded icon size decides how
        // large it is drawn.
        button->setIconSize(QSize(size[0].toInt(), size[1].toInt()));
        if (w.contains(wt::Icon))
            button->setIcon(QIcon(pixmapFrom(w[wt::Icon])));
        if (auto* push = qobject_cast<QPushButton*>(widget))
            push->setFlat(w[wt::Flat].toBool());
    }
    if (auto* tool = qobject_cast<QToolButton*>(widget)) {
        tool->setArrowType(static_cast<Qt::ArrowType>(w[wt::ArrowType].toInt()));
        tool->setAutoRaise(w[wt::AutoRaise].toBool());
        tool->setToolButtonStyle(static_cast<Qt::ToolButtonStyle>(w[wt::ButtonStyle].toInt()));
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        for (const QJsonValue& item : w[wt::Items].toArray())
            combo->addItem(item.toString());
        // Only after the items are in, because an index without an item behind it selects nothing.
        // Adding the first item selects it by itself, so a recorded -1 also needs this call.
        combo->setCurrentIndex(w[wt::CurrentIndex].toInt());
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(w[wt::Text].toString());
        edit->setPlaceholderText(w[wt::Placeholder].toString());
    }
    // Reaches PictureScrollArea too, whose scroll bars are real; only a true QScrollArea has the
    // resizable flag.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        const QJsonArray policies = w[wt::ScrollBars].toArray();
        area->setHorizontalScrollBarPolicy(static_cast<Qt::ScrollBarPolicy>(policies[0].toInt()));
        area->setVerticalScrollBarPolicy(static_cast<Qt::ScrollBarPolicy>(policies[1].toInt()));
        if (auto* scroll = qobject_cast<QScrollArea*>(widget))
            scroll->setWidgetResizable(w[wt::WidgetResizable].toBool());
    }
    if (const QJsonArray m = w[wt::ContentsMargins].toArray(); m.size() == 4)
        widget->setContentsMargins(m[0].toInt(), m[1].toInt(), m[2].toInt(), m[3].toInt());
    // The position is relative to the parent. No layout is created in the replica, so nothing but
    // a resizable QScrollArea moves or resizes the children afterwards.
    const QJsonArray g = w[wt::Geometry].toArray();
    widget->setGeometry(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
}

// Builds every widget below the window; false when the file is not a tree.
bool build(QWidget& window, const QJsonObject& root) {
    // A file that is not JSON parses to an empty object, so it ends here as well, with false.
    const QJsonArray widgets = root[wt::Widgets].toArray();
    if (widgets.isEmpty())
        return false;
    // Both maps are keyed by the recorded id. A parent has to stand before its children in the
    // file: made.at() throws when the parent's id has not been seen yet.
    std::map<int, QWidget*> made;
    std::map<int, QJsonObject> data;
    for (const QJsonValue& value : widgets) {
        const QJsonObject w = value.toObject();
        const int id = w[wt::Id].toInt();
        const int parentId = w[wt::Parent].toInt();
        data[id] = w;
        QWidget* widget = nullptr;
        // A negative parent id marks the root entry. It is not created anew; its state goes onto
        // the window that main() owns.
        if (parentId < 0) {
            widget = &window;
        } else {
            QWidget* parent = made.at(parentId);
            // A QScrollArea's content sits in the viewport the area made itself.
            auto* scroll = qobject_cast<QScrollArea*>(parent);
            widget = create(w, scroll ? scroll->viewport() : parent);
            // setWidget() switches the content's autoFillBackground on, so configure() has to run
            // after it to bring back the recorded value.
            if (scroll)
                scroll->setWidget(widget);
        }
        configure(widget, w);
        made[id] = widget;
    }
    // Scroll bars last: the content of a QScrollArea sets their ranges itself.
    for (const auto& [id, widget] : made)
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
            // Both ranges may be missing; applyRange() then gets an empty array and does nothing.
            applyRange(area->horizontalScrollBar(), data[id][QStringLiteral("hRange")]);
            applyRange(area->verticalScrollBar(), data[id][QStringLiteral("vRange")]);
        }
    window.setWindowTitle(root[wt::Title].toString());
    // Comes after the root entry's geometry was applied, so the recorded window size has the last
    // word.
    const QJsonArray size = root[wt::WindowSize].toArray();
    window.resize(size[0].toInt(), size[1].toInt());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The dashboard's own start-up steps outside its logic: fonts read ahead, its style and palette.
    const FontWarmUp fonts;
    QApplication app(argc, argv);
    FontWarmUp::applicationReady();
    FontWarmUp::wait();
    setup_theme();
    // With REPLICA_TREE unset the name is empty, the opening fails and the program ends with 1.
    QFile file(qEnvironmentVariable("REPLICA_TREE"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_replica_window: cannot read REPLICA_TREE\n");
        return 1;
    }
    QWidget window;
    // Built completely while the window is still hidden, so the first frame already shows the
    // whole tree.
    if (!build(window, QJsonDocument::fromJson(file.readAll()).object())) {
        std::fprintf(stderr, "bench_replica_window: REPLICA_TREE holds no widgets\n");
        return 1;
    }
    // Made in every run, but it sees events only if installed as a filter on the application. That
    // happens before show(), so that it cannot miss the first paint. Without the variable the
    // window stays open.
    FirstFrameProbe quitter(&window);
    if (qEnvironmentVariableIsSet("DASHBOARD_EXIT_AFTER_FIRST_FRAME"))
        app.installEventFilter(&quitter);
    window.show();
    // REPLICA_GRAB=<png>: the replica's frame, to compare with the dashboard's.
    if (const QString grab = qEnvironmentVariable("REPLICA_GRAB"); !grab.isEmpty())
        QTimer::singleShot(0, &window, [&window, grab] {
            // Runs from the event loop, after show(). The format is given explicitly, so the file
            // is a PNG whatever its name ends in.
            if (!window.grab().save(grab, "PNG"))
                std::fprintf(stderr, "bench_replica_window: cannot write %s\n", qPrintable(grab));
            QApplication::quit();
        });
    return QApplication::exec();
}

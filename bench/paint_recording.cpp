// SPDX-License-Identifier: MIT
#include "paint_recording.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>
#include <climits>

namespace {

// Turns what a widget paints into a byte stream and plays that stream back on another painter.
// recordPaint renders the widget onto a device without pixels, whose paint engine writes one of
// these bytes per state change or drawing call, followed by its operands; replayPaint reads the
// byte and then the same operands in the same order. The stream carries no lengths, so writer and
// reader have to change together, and renumbering these values makes older recordings unreadable.
// Images inside the stream and those of rawImage share one raw format.
enum Op : quint8 {
    Pen,
    Brush,
    BrushOrigin,
    Font,
    Background,
    BackgroundMode,
    Transform,
    ClipRegion,
    ClipPath,
    ClipEnabled,
    Hints,
    Composition,
    Opacity,
    Rects,
    Lines,
    Ellipse,
    Path,
    Points,
    Polygon,
    Pixmap,
    TiledPixmap,
    Image,
    Text,
};

// A picture as raw pixels: replaying it costs a copy, not a decode.
void writeImage(QDataStream& out, const QImage& image) {
    // A header of four 32-bit integers and a double, 24 bytes, then the pixels. A 10 by 2 image
    // with 32 bits per pixel has 40 bytes per line and thus 80 bytes of pixels, 104 in all.
    out << qint32(image.format()) << qint32(image.width()) << qint32(image.height())
        << qint32(image.bytesPerLine()) << image.devicePixelRatio();
    // No length is written: the reader gets it from the size and format in the header.
    out.writeRawData(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes()));
}

// Reads exactly what writeImage wrote. A null image has size 0 and no pixel bytes, so it comes
// back null and the stream stays in step.
QImage readImage(QDataStream& in) {
    qint32 format = 0, width = 0, height = 0, bytesPerLine = 0;
    qreal ratio = 1;
    in >> format >> width >> height >> bytesPerLine >> ratio;
    QImage image(width, height, static_cast<QImage::Format>(format));
    // The pixels are read as one block, which works only if this image pads its lines just as the
    // recorded one did.
    if (image.isNull() || image.bytesPerLine() != bytesPerLine)
        return {};
    in.readRawData(reinterpret_cast<char*>(image.bits()), static_cast<int>(image.sizeInBytes()));
    image.setDevicePixelRatio(ratio);
    return image;
}

// Claims all features, so that QPainter hands its calls over as they are instead of emulating
// gradients, transforms or clips with simpler ones. It draws nothing itself and doesn't own the
// stream.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(QDataStream& out) : QPaintEngine(AllFeatures), m_out(out) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // The type Qt reserves for engines outside its own set.
    Type type() const override { return User; }

    // QPainter calls this before drawing, with flags for what has changed since the last time.
    // Only those parts are written, so a recording makes sense only when replayed from its start.
    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags dirty = state.state();
        // The transform first: a clip is taken in the coordinates of the transform set with it.
        if (dirty & DirtyTransform)
            m_out << quint8(Transform) << state.transform();
        if (dirty & DirtyPen)
            m_out << quint8(Pen) << state.pen();
        if (dirty & DirtyBrush)
            m_out << quint8(Brush) << state.brush();
        if (dirty & DirtyBrushOrigin)
            m_out << quint8(BrushOrigin) << state.brushOrigin();
        if (dirty & DirtyFont)
            m_out << quint8(Font) << state.font();
        if (dirty & DirtyBackground)
            m_out << quint8(Background) << state.backgroundBrush();
        if (dirty & DirtyBackgroundMode)
            m_out << quint8(BackgroundMode) << qint32(state.backgroundMode());
        // The operation goes along because a clip may intersect the current one instead of
        // replacing it; replay has to repeat the steps in order to reach the same area.
        if (dirty & DirtyClipRegion)
            m_out << quint8(ClipRegion) << qint32(state.clipOperation()) << state.clipRegion();
        if (dirty & DirtyClipPath)
            m_out << quint8(ClipPath) << qint32(state.clipOperation()) << state.clipPath();
        if (dirty & DirtyClipEnabled)
            m_out << quint8(ClipEnabled) << state.isClipEnabled();
        // The complete set of hints, not only the changed ones; replay relies on that to switch
        // the others off.
        if (dirty & DirtyHints)
            m_out << quint8(Hints) << qint32(state.renderHints());
        if (dirty & DirtyCompositionMode)
            m_out << quint8(Composition) << qint32(state.compositionMode());
        if (dirty & DirtyOpacity)
            m_out << quint8(Opacity) << state.opacity();
    }

    void drawRects(const QRectF* rects, int count) override {
        m_out << quint8(Rects) << qint32(count);
        for (int i = 0; i < count; ++i)
            m_out << rects[i];
    }
    // Integer variants are widened to floating point here and below, so that the stream has one
    // form per shape and replay needs one case.
    void drawRects(const QRect* rects, int count) override {
        m_out << quint8(Rects) << qint32(count);
        for (int i = 0; i < count; ++i)
            m_out << QRectF(rects[i]);
    }
    void drawLines(const QLineF* lines, int count) override {
        m_out << quint8(Lines) << qint32(count);
        for (int i = 0; i < count; ++i)
            m_out << lines[i];
    }
    void drawLines(const QLine* lines, int count) override {
        m_out << quint8(Lines) << qint32(count);
        for (int i = 0; i < count; ++i)
            m_out << QLineF(lines[i]);
    }
    void drawEllipse(const QRectF& rect) override { m_out << quint8(Ellipse) << rect; }
    // Goes through the floating-point overload, which does the writing.
    void drawEllipse(const QRect& rect) override { drawEllipse(QRectF(rect)); }
    void drawPath(const QPainterPath& path) override { m_out << quint8(Path) << path; }
    void drawPoints(const QPointF* points, int count) override {
        m_out << quint8(Points) << qint32(count);
        for (int i = 0; i < count; ++i)
            m_out << points[i];
    }
    void drawPoints(const QPoint* points, int count) override {
        m_out << quint8(Points) << qint32(count);
        for (int i = 0; i < count; ++i)
            m_out << QPointF(points[i]);
    }
    // The mode stands before the count, because replay reads it first and then lets readPoints
    // take the count and the points.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        m_out << quint8(Polygon) << qint32(mode) << qint32(count);
        for (int i = 0; i < count; ++i)
            m_out << points[i];
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override {
        m_out << quint8(Polygon) << qint32(mode) << qint32(count);
        for (int i = 0; i < count; ++i)
            m_out << QPointF(points[i]);
    }
    // The pixels follow the two rectangles, in full even if source covers only a part of them. A
    // pixmap drawn twice is stored twice.
    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override {
        m_out << quint8(Pixmap) << target << source;
        writeImage(m_out, pixmap.toImage());
    }
    void drawTiledPixmap(const QRectF& target, const QPixmap& pixmap, const QPointF& offset) override {
        m_out << quint8(TiledPixmap) << target << offset;
        writeImage(m_out, pixmap.toImage());
    }
    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override {
        m_out << quint8(Image) << target << source << qint32(flags);
        writeImage(m_out, image);
    }
    // Stores the string and its font, not the glyph shapes, so replay lays the text out again and
    // needs the same fonts to match.
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        m_out << quint8(Text) << at << item.text() << item.font() << qint32(item.renderFlags());
    }

private:
    // Only a reference: the stream has to outlive the engine.
    QDataStream& m_out;
};

// A paint target without pixels that answers size and resolution questions for the widget. It
// exists only during one recording and owns the engine.
class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice(QWidget* widget, QDataStream& out) : m_widget(widget), m_engine(out) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // The widget's own measures, so that fonts and sizes come out as on its screen.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_widget->width();
        case PdmHeight:
            return m_widget->height();
        case PdmWidthMM:
            return m_widget->widthMM();
        case PdmHeightMM:
            return m_widget->heightMM();
        case PdmNumColors:
            // The number of 32-bit colours doesn't fit in an int, so the largest int stands in.
            return INT_MAX;
        case PdmDepth:
            return 32;
        // Physical resolution is answered with the logical one, so a point size leads to the same
        // pixel size whichever Qt asks for: 12 points at 96 dpi are 16 pixels.
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_widget->logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_widget->logicalDpiY();
        // A ratio of 1 keeps the recorded coordinates in the widget's logical pixels, whatever the
        // screen's scaling. The scaled variant is the same 1 in Qt's fixed-point form and has to
        // agree with it.
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QWidget* m_widget;
    // Mutable because paintEngine() is const in Qt's interface but has to return a pointer that
    // can be written through.
    mutable RecordingEngine m_engine;
};

} // namespace

// Shares its format with the images inside a recording, so fromRawImage can read it back.
QByteArray rawImage(const QImage& image) {
    QByteArray raw;
    QBuffer buffer(&raw);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    writeImage(out, image);
    return raw;
}

// Empty input leaves the whole header at zero and gives a null image.
QImage fromRawImage(const QByteArray& raw) {
    QDataStream in(raw);
    return readImage(in);
}

// Records this widget alone. The device is declared after the stream and the buffer, so it is
// destroyed before them.
QByteArray recordPaint(QWidget* widget) {
    QByteArray recording;
    QBuffer buffer(&recording);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    RecordingDevice device(widget, out);
    // The empty flags replace render's default, which would draw the window background and the
    // children too. TreeWriter records child widgets separately, so including them here would
    // paint them twice.
    widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return recording;
}

// Changes the painter as it goes and leaves it with the last recorded pen, clip and transform, so
// a caller that needs its own state afterwards has to save and restore it.
void replayPaint(QPainter& painter, const QByteArray& recording) {
    QDataStream in(recording);
    // Where the caller wants the picture. It is read once, before the first recorded transform
    // replaces it.
    const QTransform base = painter.worldTransform();
    // Counterpart of the count and points that drawPoints and drawPolygon write.
    const auto readPoints = [&in] {
        qint32 count = 0;
        in >> count;
        QList<QPointF> points(count);
        for (QPointF& point : points)
            in >> point;
        return points;
    };
    // Ends at the last byte or at the first failed read, so a truncated recording doesn't loop on.
    while (!in.atEnd() && in.status() == QDataStream::Ok) {
        quint8 op = 0;
        in >> op;
        switch (op) {
        case Pen: {
            QPen pen;
            in >> pen;
            painter.setPen(pen);
            break;
        }
        case Brush: {
            QBrush brush;
            in >> brush;
            painter.setBrush(brush);
            break;
        }
        case BrushOrigin: {
            QPointF origin;
            in >> origin;
            painter.setBrushOrigin(origin);
            break;
        }
        case Font: {
            QFont font;
            in >> font;
            painter.setFont(font);
            break;
        }
        case Background: {
            QBrush brush;
            in >> brush;
            painter.setBackground(brush);
            break;
        }
        case BackgroundMode: {
            qint32 mode = 0;
            in >> mode;
            painter.setBackgroundMode(static_cast<Qt::BGMode>(mode));
            break;
        }
        case Transform: {
            QTransform transform;
            in >> transform;
            // Recorded transform first, then the caller's: with a base shifted by (100, 50) and a
            // recorded shift of (5, 5), the point (0, 0) lands at (105, 55). Multiplying the other
            // way round would scale the caller's offset by any recorded scale.
            painter.setWorldTransform(transform * base);
            break;
        }
        case ClipRegion: {
            qint32 operation = 0;
            QRegion region;
            in >> operation >> region;
            // Taken in the coordinates of the transform now set, which is why updateState writes
            // the transform ahead of the clips.
            painter.setClipRegion(region, static_cast<Qt::ClipOperation>(operation));
            break;
        }
        case ClipPath: {
            qint32 operation = 0;
            QPainterPath path;
            in >> operation >> path;
            painter.setClipPath(path, static_cast<Qt::ClipOperation>(operation));
            break;
        }
        case ClipEnabled: {
            bool enabled = false;
            in >> enabled;
            painter.setClipping(enabled);
            break;
        }
        case Hints: {
            qint32 hints = 0;
            in >> hints;
            // Two calls, because setRenderHints leaves hints it isn't given untouched. With hint 2
            // on and 1 recorded, the first call gives 1 and 2 together, and the second clears all
            // but 1.
            painter.setRenderHints(QPainter::RenderHints(hints), true);
            painter.setRenderHints(~QPainter::RenderHints(hints), false);
            break;
        }
        case Composition: {
            qint32 mode = 0;
            in >> mode;
            painter.setCompositionMode(static_cast<QPainter::CompositionMode>(mode));
            break;
        }
        case Opacity: {
            qreal opacity = 1;
            in >> opacity;
            painter.setOpacity(opacity);
            break;
        }
        case Rects: {
            qint32 count = 0;
            in >> count;
            // Sized from the count first, so that the loop fills elements already in place and the
            // drawing call gets one contiguous array.
            QList<QRectF> rects(count);
            for (QRectF& rect : rects)
                in >> rect;
            painter.drawRects(rects.constData(), count);
            break;
        }
        case Lines: {
            qint32 count = 0;
            in >> count;
            QList<QLineF> lines(count);
            for (QLineF& line : lines)
                in >> line;
            painter.drawLines(lines.constData(), count);
            break;
        }
        case Ellipse: {
            QRectF rect;
            in >> rect;
            painter.drawEllipse(rect);
            break;
        }
        case Path: {
            QPainterPath path;
            in >> path;
            painter.drawPath(path);
            break;
        }
        case Points: {
            const QList<QPointF> points = readPoints();
            painter.drawPoints(points.constData(), static_cast<int>(points.size()));
            break;
        }
        case Polygon: {
            qint32 mode = 0;
            in >> mode;
            const QList<QPointF> points = readPoints();
            const int count = static_cast<int>(points.size());
            // A polyline stays open and unfilled, so it needs its own call. Convex mode falls to
            // the odd-even rule, which fills a convex shape just as the winding rule does.
            if (mode == QPaintEngine::PolylineMode)
                painter.drawPolyline(points.constData(), count);
            else
                painter.drawPolygon(points.constData(), count,
                                    mode == QPaintEngine::WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            break;
        }
        case Pixmap: {
            QRectF target, source;
            in >> target >> source;
            // The image is read within the call, after both rectangles, matching the order in
            // which drawPixmap wrote them.
            painter.drawPixmap(target, QPixmap::fromImage(readImage(in)), source);
            break;
        }
        case TiledPixmap: {
            QRectF target;
            QPointF offset;
            in >> target >> offset;
            painter.drawTiledPixmap(target, QPixmap::fromImage(readImage(in)), offset);
            break;
        }
        case Image: {
            QRectF target, source;
            qint32 flags = 0;
            in >> target >> source >> flags;
            painter.drawImage(target, readImage(in), source, Qt::ImageConversionFlags(flags));
            break;
        }
        case Text: {
            QPointF at;
            QString text;
            QFont font;
            // Read to keep the stream in step; the drawText call below has no parameter for them.
            qint32 flags = 0;
            in >> at >> text >> font >> flags;
            // Each item is one run of one font already: drawn as it stands.
            const QFont before = painter.font();
            painter.setFont(font);
            painter.drawText(at, text);
            // Text brings its own font, while later state changes build on the one set by the Font
            // case, so that one is put back.
            painter.setFont(before);
            break;
        }
        default:
            // An unknown byte can't be skipped, since the length of its operands isn't known; what
            // has been drawn so far stays.
            return; // a recording of another build
        }
    }
}

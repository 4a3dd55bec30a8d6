// SPDX-License-Identifier: MIT
#include "core/entry_icons.h"

#include "core/constants.h"
#include "core/helpers.h"
#include "core/platform/platform.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

QString textField(const Json& entry, const char* key) {
    if (!entry.is_object())
        return {};
    const auto it = entry.find(key);
    return it == entry.end() ? QString() : safe_string(*it);
}

QString lowerExtension(const QString& path) {
    // Configurations travel between systems in backups, so both separators end a component.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString last = path.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot).toLower();
}

struct KindStyle {
    const char* kind;
    QColor colour;
    const char* label; // nullptr for the kinds with their own shape
};

const std::array<KindStyle, 10>& kindStyles() {
    static const std::array<KindStyle, 10> styles = {{
        {"pdf", QColor(196, 48, 43), "PDF"},
        {"text", QColor(90, 105, 120), "TXT"},
        {"word", QColor(45, 100, 180), "W"},
        {"excel", QColor(35, 130, 85), "X"},
        {"powerpoint", QColor(205, 95, 40), "P"},
        {"archive", QColor(155, 120, 45), "ZIP"},
        {"file", QColor(105, 115, 125), "FILE"},
        {"image", QColor(130, 85, 170), nullptr},
        {"program", QColor(70, 80, 95), nullptr},
        {"web", QColor(35, 125, 185), nullptr},
    }};
    return styles;
}

const KindStyle* styleOf(const QString& kind) {
    for (const KindStyle& style : kindStyles())
        if (kind == QLatin1String(style.kind))
            return &style;
    return nullptr;
}

// Shapes are given by two corner pixels that both belong to the shape. A non-antialiased
// QPainter outline of QRect(x, y, w, h) covers x..x + w, so the rectangle spans the difference;
// filled-only shapes get an outline in their own colour to reach the same edge pixels.
QRect spanning(int x0, int y0, int x1, int y1) {
    return {x0, y0, x1 - x0, y1 - y0};
}

void drawDocument(QPainter& painter, int size, const QColor& colour, const char* label) {
    const QColor outline(120, 130, 140);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(QColor(248, 250, 252));
    painter.drawRoundedRect(spanning(4, 2, size - 4, size - 2), 2, 2);

    painter.setBrush(QColor(225, 230, 235));
    painter.drawPolygon(QPolygon({QPoint(size - 10, 2), QPoint(size - 4, 8), QPoint(size - 10, 8)}));

    painter.setPen(QPen(colour, 1));
    painter.setBrush(colour);
    painter.drawRect(spanning(5, size - 10, size - 5, size - 4));

    if (label) {
        QFont font = painter.font();
        font.setPixelSize(7); // fits the 7 px band
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(7, size - 10, size, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                         QString::fromLatin1(label));
    }
}

void drawProgram(QPainter& painter, int size, const QColor& colour) {
    painter.setPen(QPen(colour, 1));
    painter.setBrush(colour);
    painter.drawRoundedRect(spanning(3, 3, size - 3, size - 3), 4, 4);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygon({QPoint(9, 7), QPoint(9, size - 7), QPoint(size - 7, size / 2)}));
}

void drawGlobe(QPainter& painter, int size, const QColor& colour) {
    painter.setPen(QPen(colour, 1));
    painter.setBrush(colour);
    painter.drawEllipse(spanning(3, 3, size - 3, size - 3));
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(spanning(7, 3, size - 7, size - 3));
    painter.drawLine(3, size / 2, size - 3, size / 2);
    painter.drawLine(size / 2, 3, size / 2, size - 3);
}

void drawPicture(QPainter& painter, int size, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(245, 247, 250));
    painter.drawRoundedRect(spanning(3, 4, size - 3, size - 4), 2, 2);
    // The 2 px frame lies inside the shape's corners, as two nested 1 px outlines.
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(spanning(3, 4, size - 3, size - 4), 2, 2);
    painter.drawRoundedRect(spanning(4, 5, size - 4, size - 5), 1, 1);

    painter.setBrush(colour);
    painter.drawEllipse(spanning(6, 7, 10, 11));
    // The landscape's inner points stay put at every size; only the base follows the size.
    painter.drawPolygon(QPolygon(
        {QPoint(5, size - 7), QPoint(10, 13), QPoint(13, 16), QPoint(17, 10), QPoint(size - 5, size - 7)}));
}

const QRegularExpression& relBeforeHref() {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(<link[^>]+rel=["'][^"']*(?:shortcut\s+icon|icon)[^"']*["'][^>]+href=["']([^"']+)["'])"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& hrefBeforeRel() {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(<link[^>]+href=["']([^"']+)["'][^>]+rel=["'][^"']*(?:shortcut\s+icon|icon)[^"']*["'])"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

QImage fitInto(QImage image, int size) {
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool acceptableSize(const QSize& declared) {
    // An unknown size is left to the reader's own allocation check.
    return !declared.isValid() || (declared.width() <= MAX_ICON_SIDE && declared.height() <= MAX_ICON_SIDE);
}

} // namespace

QString get_entry_icon_kind(const Json& entry) {
    const QString type = textField(entry, "type").toLower();
    if (type == QLatin1String("website"))
        return QStringLiteral("web");
    if (type == QLatin1String("program"))
        return QStringLiteral("program");

    static const std::array<std::pair<const char*, QStringList>, 7> byExtension = {{
        {"pdf", {".pdf"}},
        {"text", {".txt", ".md", ".log", ".ini", ".cfg"}},
        {"word", {".doc", ".docx", ".odt", ".rtf"}},
        {"excel", {".xls", ".xlsx", ".csv", ".ods"}},
        {"powerpoint", {".ppt", ".pptx", ".odp"}},
        {"image", {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp", ".svg", ".tif", ".tiff"}},
        {"archive", {".zip", ".7z", ".rar", ".tar", ".gz"}},
    }};
    const QString extension = lowerExtension(textField(entry, "path"));
    if (extension.isEmpty())
        return QStringLiteral("file");
    for (const auto& [kind, extensions] : byExtension)
        if (extensions.contains(extension))
            return QString::fromLatin1(kind);
    if (PROGRAM_EXTENSIONS.contains(extension))
        return QStringLiteral("program");
    return QStringLiteral("file");
}

QImage create_file_icon_image(const QString& kind, int size) {
    if (size < 1)
        return {};
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);

    const KindStyle* style = styleOf(kind);
    const QColor colour = style ? style->colour : styleOf(QStringLiteral("file"))->colour;

    QPainter painter(&image);
    if (kind == QLatin1String("program"))
        drawProgram(painter, size, colour);
    else if (kind == QLatin1String("web"))
        drawGlobe(painter, size, colour);
    else if (kind == QLatin1String("image"))
        drawPicture(painter, size, colour);
    else
        drawDocument(painter, size, colour, style ? style->label : nullptr);
    painter.end();
    return image;
}

QImage get_default_entry_icon(const Json& entry, int size, const Platform& platform) {
    const QString path = textField(entry, "path");
    if (platform.isWindows() && !path.isEmpty()) {
        // Website addresses go to the shell too; it answers from the "file name" alone.
        const int side = std::max(16, size);
        const QIcon icon = platform.shellFileIcon(path, side);
        if (!icon.isNull()) {
            const QImage image = icon.pixmap(side, side).toImage();
            if (!image.isNull())
                return image.convertToFormat(QImage::Format_ARGB32);
        }
    }
    return create_file_icon_image(get_entry_icon_kind(entry), size);
}

std::optional<QUrl> findFaviconLink(const QString& pageText, const QUrl& pageUrl) {
    const QString searched = pageText.left(FAVICON_PAGE_SEARCH_CHARS);
    for (const QRegularExpression* pattern : {&relBeforeHref(), &hrefBeforeRel()}) {
        const QRegularExpressionMatch match = pattern->match(searched);
        if (!match.hasMatch())
            continue;
        const QUrl href(match.captured(1).trimmed());
        if (!href.isValid())
            return std::nullopt;
        return pageUrl.resolved(href);
    }
    return std::nullopt;
}

std::optional<QUrl> faviconFallbackUrl(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    QUrl fallback;
    fallback.setScheme(url.scheme());
    fallback.setHost(url.host());
    fallback.setPort(url.port());
    fallback.setPath(QStringLiteral("/favicon.ico"));
    return fallback;
}

QList<QUrl> faviconCandidates(const QUrl& pageUrl, const std::optional<QString>& pageText) {
    QList<QUrl> candidates;
    if (pageText)
        if (const std::optional<QUrl> link = findFaviconLink(*pageText, pageUrl))
            candidates << *link;
    if (const std::optional<QUrl> fallback = faviconFallbackUrl(pageUrl))
        if (!candidates.contains(*fallback))
            candidates << *fallback;
    return candidates;
}

QImage decodeIcon(const QByteArray& bytes, int size) {
    if (bytes.isEmpty() || bytes.size() > MAX_ICON_BYTES || size < 1)
        return {};
    QByteArray data = bytes; // QBuffer wants a non-const array; the copy is shared, not duplicated
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return {};

    // Several images (sizes of an ICO): the smallest that fills the box, else the largest. GIF
    // animations and other multi-frame formats are read at their first frame.
    QImage best;
    const int count = reader.format() == "ico" ? std::clamp(reader.imageCount(), 1, 64) : 1;
    for (int index = 0; index < count; ++index) {
        if (index > 0 && !reader.jumpToImage(index))
            break;
        if (!acceptableSize(reader.size()))
            continue;
        QImage image;
        if (!reader.read(&image) || image.isNull())
            continue;
        if (!acceptableSize(image.size()))
            continue;
        const int side = std::max(image.width(), image.height());
        const int bestSide = best.isNull() ? 0 : std::max(best.width(), best.height());
        const bool fills = side >= size;
        const bool bestFills = bestSide >= size;
        if (best.isNull() || (fills && (!bestFills || side < bestSide)) ||
            (!fills && !bestFills && side > bestSide))
            best = image;
    }
    if (best.isNull())
        return {};
    return fitInto(best, size);
}

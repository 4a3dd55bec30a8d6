// SPDX-License-Identifier: MIT
#include "core/entry_icons.h"

#include "core/constants.h"
#include "core/guarded_image_reader.h"
#include "core/helpers.h"
#include "core/image_fit.h"
#include "core/platform/platform.h"
#include "core/unicode_text.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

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

// The icon link search gives what these two patterns give, first over the whole text, then the
// second (letter case ignored):
//   1  <link[^>]+rel=["'][^"']*(?:shortcut\s+icon|icon)[^"']*["'][^>]+href=["']([^"']+)["']
//   2  <link[^>]+href=["']([^"']+)["'][^>]+rel=["'][^"']*(?:shortcut\s+icon|icon)[^"']*["']
// but in time linear in the text: a regular expression engine backtracks through every unfinished
// tag (seconds for a large page) and gives up without a word at its limit, missing a real link.
//
// How the patterns decide: the earliest "<link" with a match wins. The gaps ([^>]+) hold no '>',
// attribute values may. A quoted value runs to the next quote of either kind. The greedy gaps make
// the engine take the last possible attribute in each gap, so the first pattern captures the href
// after the last fitting rel, and the last fitting href after that; the second the last fitting
// href. "Fitting" depends only on the attribute's own position, so one pass from the right and one
// from the left per pattern answer every "<link" in constant time.
class FaviconLinkScan {
public:
    explicit FaviconLinkScan(const QString& text) : m_text(text), m_size(static_cast<int>(text.size())) {
        const int n = m_size;
        m_nextGt.assign(n + 1, n);
        m_nextQuote.assign(n + 1, n);
        m_nextIcon.assign(n + 1, n);
        for (int i = n - 1; i >= 0; --i) {
            const QChar c = m_text.at(i);
            m_nextGt[i] = c == u'>' ? i : m_nextGt[i + 1];
            m_nextQuote[i] = isQuote(c) ? i : m_nextQuote[i + 1];
            m_nextIcon[i] = wordAt(i, u"icon") ? i : m_nextIcon[i + 1];
        }
    }

    std::optional<QString> relBeforeHref() {
        // Pattern 1: the href after a rel must stand on its own; a rel fits when such an href
        // follows in the gap after its value.
        const std::vector<int> lastHref = lastBefore([this](int h) { return hrefValueEnd(h) >= 0; });
        const auto hrefAfter = [&](int valueEnd) {
            if (valueEnd + 1 >= m_size)
                return -1;
            const int h = lastHref[m_nextGt[valueEnd + 1]];
            return h >= valueEnd + 2 ? h : -1;
        };
        const std::vector<int> lastRel = lastBefore([&](int r) {
            const int end = iconRelValueEnd(r);
            return end >= 0 && hrefAfter(end) >= 0;
        });
        for (int p = nextLink(0); p < m_size; p = nextLink(p + 1)) {
            const int r = lastRel[m_nextGt[p + 5]];
            if (r >= p + 6)
                return hrefValue(hrefAfter(iconRelValueEnd(r)));
        }
        return std::nullopt;
    }

    std::optional<QString> hrefBeforeRel() {
        // Pattern 2: an href fits when a rel naming an icon follows in the gap after its value.
        const std::vector<int> lastRel = lastBefore([this](int r) { return iconRelValueEnd(r) >= 0; });
        const std::vector<int> lastHref = lastBefore([&](int h) {
            const int end = hrefValueEnd(h);
            if (end < 0 || end + 1 >= m_size)
                return false;
            return lastRel[m_nextGt[end + 1]] >= end + 2;
        });
        for (int p = nextLink(0); p < m_size; p = nextLink(p + 1)) {
            const int h = lastHref[m_nextGt[p + 5]];
            if (h >= p + 6)
                return hrefValue(h);
        }
        return std::nullopt;
    }

private:
    static bool isQuote(QChar c) { return c == u'"' || c == u'\''; }

    // Letters compare as the regular expression engine compares them without case: ASCII in either
    // case, and the Kelvin sign, which Unicode folds to k.
    static char16_t folded(QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            return static_cast<char16_t>(u + (u'a' - u'A'));
        return u == 0x212A ? u'k' : u;
    }

    bool wordAt(int at, std::u16string_view word) const {
        if (at < 0 || m_size - at < static_cast<int>(word.size()))
            return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (folded(m_text.at(at + static_cast<int>(i))) != word[i])
                return false;
        return true;
    }

    int nextLink(int from) const {
        for (int i = from; i < m_size; ++i)
            if (m_text.at(i) == u'<' && wordAt(i, u"<link"))
                return i;
        return m_size;
    }

    // rel= at r with a quoted value that contains "icon": the index of the closing quote, else -1.
    int iconRelValueEnd(int r) const {
        if (!wordAt(r, u"rel=") || r + 4 >= m_size || !isQuote(m_text.at(r + 4)))
            return -1;
        const int end = m_nextQuote[r + 5];
        return end < m_size && m_nextIcon[r + 5] + 4 <= end ? end : -1;
    }

    // href= at h with a quoted, non-empty value: the index of the closing quote, else -1.
    int hrefValueEnd(int h) const {
        if (!wordAt(h, u"href=") || h + 6 >= m_size || !isQuote(m_text.at(h + 5)) ||
            isQuote(m_text.at(h + 6)))
            return -1;
        const int end = m_nextQuote[h + 6];
        return end < m_size ? end : -1;
    }

    QString hrefValue(int h) const { return m_text.mid(h + 6, hrefValueEnd(h) - (h + 6)); }

    // For every index i (0..size): the last position below i that fits, else -1.
    template <typename Fits> std::vector<int> lastBefore(Fits fits) const {
        std::vector<int> last(m_size + 1, -1);
        for (int i = 0; i < m_size; ++i)
            last[i + 1] = fits(i) ? i : last[i];
        return last;
    }

    const QString& m_text;
    const int m_size;
    std::vector<int> m_nextGt;    // first '>' at or after i, else size
    std::vector<int> m_nextQuote; // first quote of either kind at or after i, else size
    std::vector<int> m_nextIcon;  // first "icon" starting at or after i, else size
};

QImage fitInto(const QImage& image, int size) {
    return shrinkToFit(image, QSize(size, size)).convertToFormat(QImage::Format_ARGB32);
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

QString entryDescription(const Json& entry, bool isNote) {
    if (isNote)
        return QStringLiteral("Notiz");
    static const QHash<QString, QString> words{
        {QStringLiteral("web"), QStringLiteral("Website")},
        {QStringLiteral("program"), QStringLiteral("Programm")},
        {QStringLiteral("pdf"), QStringLiteral("PDF-Dokument")},
        {QStringLiteral("text"), QStringLiteral("Textdatei")},
        {QStringLiteral("word"), QStringLiteral("Textdokument")},
        {QStringLiteral("excel"), QStringLiteral("Tabelle")},
        {QStringLiteral("powerpoint"), QStringLiteral("Präsentation")},
        {QStringLiteral("image"), QStringLiteral("Bild")},
        {QStringLiteral("archive"), QStringLiteral("Archiv")},
    };
    const QString kind = words.value(get_entry_icon_kind(entry), QStringLiteral("Datei"));
    const QString path = textField(entry, "path");
    return path.isEmpty() ? kind : kind + QStringLiteral(": ") + path;
}

QImage create_file_icon_image(const QString& kind, int size, qreal ratio) {
    if (size < 1)
        return {};
    if (ratio <= 0)
        ratio = 1.0;
    const int pixels = std::max(1, int(std::lround(size * ratio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    // The painter then draws the shapes of size px, each in ratio × ratio of the screen's pixels.
    image.setDevicePixelRatio(ratio);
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

QImage get_default_entry_icon(const Json& entry, int size, const Platform& platform, qreal ratio) {
    const QString path = textField(entry, "path");
    if (platform.isWindows() && !path.isEmpty()) {
        // Website addresses go to the shell too; it answers from the "file name" alone.
        const int shown = std::max(16, size);
        const int side = std::max(shown, int(std::lround(shown * ratio)));
        const QIcon icon = platform.shellFileIcon(path, side);
        if (!icon.isNull()) {
            // In plain pixels at the side asked for; the screen's ratio is set once it has that side.
            QImage image = icon.pixmap(QSize(side, side), 1.0).toImage();
            image.setDevicePixelRatio(1.0);
            // QIcon never enlarges: the shell's smaller icon is stretched to the side asked for.
            if (!image.isNull() && image.size() != QSize(side, side))
                image = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (!image.isNull()) {
                image = image.convertToFormat(QImage::Format_ARGB32);
                image.setDevicePixelRatio(qreal(side) / shown);
                return image;
            }
        }
    }
    return create_file_icon_image(get_entry_icon_kind(entry), size, ratio);
}

std::optional<QString> findFaviconHref(const QString& pageText) {
    // Cut first, repair second: the cut may split a surrogate pair.
    const QString searched = withoutLoneSurrogates(pageText.left(FAVICON_PAGE_SEARCH_CHARS));
    FaviconLinkScan scan(searched);
    if (std::optional<QString> href = scan.relBeforeHref())
        return href;
    return scan.hrefBeforeRel();
}

std::optional<QUrl> findFaviconLink(const QString& pageText, const QUrl& pageUrl) {
    const std::optional<QString> href = findFaviconHref(pageText);
    if (!href)
        return std::nullopt;
    const QUrl link(href->trimmed());
    if (!link.isValid())
        return std::nullopt;
    return pageUrl.resolved(link);
}

QString decodeFaviconPage(const QByteArray& body, const QByteArray& contentType) {
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        QByteArray name = contentType.mid(at + 8);
        // Qt 6's left() of a negative count is empty, so only cut where a parameter follows.
        if (const qsizetype end = name.indexOf(';'); end >= 0)
            name.truncate(end);
        name = name.trimmed();
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        if (QStringDecoder decoder(name.constData()); !name.isEmpty() && decoder.isValid())
            return decoder.decode(body);
    }
    return QStringDecoder(QStringConverter::Utf8).decode(body);
}

std::optional<QByteArray> dataUrlBytes(const QUrl& url) {
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("data"))
        return std::nullopt;
    const QByteArray encoded = url.toEncoded();
    const qsizetype comma = encoded.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    const QByteArray header = encoded.mid(5, comma - 5).toLower(); // after "data:"
    const QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    // Lenient like browsers: characters outside the alphabet (line breaks, blanks) are skipped.
    return header.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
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
    GuardedImageReader guarded(bytes, GuardedImageReader::ICON_ALLOCATION_LIMIT_MB);
    if (!guarded.usable())
        return {};
    QImageReader& reader = guarded.reader();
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

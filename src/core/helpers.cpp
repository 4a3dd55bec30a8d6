// SPDX-License-Identifier: MIT
#include "core/helpers.h"

#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace {

// QString::trimmed only knows ASCII-like white space; the rule is every Unicode white space.
QString trimUnicode(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Each loop stops at the other index, so text of nothing but white space ends with begin equal
    // to end and gives the empty text.
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    return text.mid(begin, end - begin);
}

// A float as a script would print it: the shortest digits that read back as the same number,
// written out in full between 1e-4 and 1e16 (with ".0" when whole), in e-notation beyond.
QString floatText(double d) {
    // NaN and the infinities are answered first because their text has no exponent, which the
    // split further down relies on.
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
    if (error != std::errc())
        return QString::number(d, 'g', 17);
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    // Sign and point are left out: -1.5e-03 gives the digits "15" and exponent -3, from which two
    // zeros after the point and the returned sign make -0.0015.
    for (char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.')
            digits += c;
    const int exponent = std::stoi(std::string(scientific.substr(e + 1)));
    if (exponent < -4 || exponent >= 16)
        return QString::fromLatin1(scientific.data(), static_cast<qsizetype>(scientific.size()));
    std::string text;
    if (exponent < 0) {
        text = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // The count of digits before the point: 1.5e+03 needs 4, so "15" is padded to 1500.0,
        // while 1.2345e+02 needs 3 and splits into 123.45.
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole)
            text = digits + std::string(whole - digits.size(), '0') + ".0";
        else
            text = digits.substr(0, whole) + "." + digits.substr(whole);
    }
    return QString::fromLatin1((negative ? "-" : "") + text);
}

// Integers keep their own 64-bit branches, signed and unsigned, because going through double would
// lose digits of large ones. Arrays and objects become compact JSON on one line.
QString jsonText(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
        return floatText(value.get<double>());
    default:
        // The replace handler substitutes invalid UTF-8; with the default one dump would throw.
        return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

} // namespace

QString safe_string(const QString& value) {
    return trimUnicode(value);
}
QString safe_string(const char* value) {
    return value ? trimUnicode(QString::fromUtf8(value)) : QString();
}
QString safe_string(const Json& value) {
    return trimUnicode(jsonText(value));
}
// Uses Qt's own text form, so true gives "true" here but "True" from the Json overload.
QString safe_string(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    return trimUnicode(value.toString());
}

bool is_url_text(const QString& text) {
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The order of the tests decides: an http or https prefix wins even with spaces behind it, then a
// space or backslash rules the text out, and a dot is enough at the end. So "example.com" and
// "readme.txt" pass, "C:\a.txt" does not.
bool is_probable_url_text(const QString& text) {
    if (text.isEmpty())
        return false;
    if (is_url_text(text))
        return true;
    if (text.contains(QLatin1Char(' ')))
        return false;
    if (text.contains(QLatin1Char('\\')))
        return false;
    if (text.contains(QLatin1Char('/')) && !text.startsWith(QLatin1String("www.")))
        return true;
    return text.contains(QLatin1Char('.'));
}

QString normalize_url_text(const QString& text) {
    if (text.isEmpty())
        return {};
    if (is_url_text(text))
        return text;
    return QStringLiteral("https://") + text;
}

QString clean_domain(const QString& address) {
    // Generic syntax: an optional "scheme:" then "//authority".
    qsizetype start = -1;
    if (address.startsWith(QLatin1String("//"))) {
        start = 2;
    } else {
        const qsizetype colon = address.indexOf(QLatin1Char(':'));
        bool schemeOk = colon > 0 && address.at(0).isLetter() && address.at(0).unicode() < 128;
        for (qsizetype i = 1; schemeOk && i < colon; ++i) {
            const QChar c = address.at(i);
            schemeOk = c.unicode() < 128 && (c.isLetterOrNumber() || c == '+' || c == '-' || c == '.');
        }
        if (schemeOk && address.mid(colon + 1, 2) == QLatin1String("//"))
            start = colon + 3;
    }
    if (start < 0)
        return {};
    qsizetype end = address.size();
    // The nearest of the three ends the authority. The search begins at start, or the slashes
    // after the scheme would match.
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop, start);
        if (at >= 0 && at < end)
            end = at;
    }
    QString host = address.mid(start, end - start);
    // A bracket without its partner is no valid IP literal: the address cannot be parsed.
    if (host.contains(QLatin1Char('[')) != host.contains(QLatin1Char(']')))
        return address;
    // The user part goes before the port is looked for, since "user:word@host:80" has a colon of
    // its own that would cut the host away.
    const qsizetype at = host.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        host = host.mid(at + 1);
    const qsizetype colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        host = host.left(colon);
    host.remove(QLatin1String("www."));
    return host;
}

// Without a separator cut is -1 and the whole path is the component; a trailing separator gives
// the empty text. "a/b.tar.gz" gives "b.tar", ".bashrc" stays whole.
QString get_file_name(const QString& path, bool windowsRules) {
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (windowsRules)
        cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
    const QString component = path.mid(cut + 1);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return component;
    // Only leading dots ("..bashrc"): the name has no extension.
    bool onlyLeading = true;
    for (qsizetype i = 0; i <= dot; ++i)
        onlyLeading = onlyLeading && component.at(i) == QLatin1Char('.');
    if (onlyLeading)
        return component;
    return component.left(dot);
}

QString get_file_name(const QString& path, const Platform& platform) {
    return get_file_name(path, platform.isWindows());
}

// The first candidate holding an assets folder wins; otherwise the executable's own folder is
// used. Without an application object its path is unknown, and the current folder stands in.
QString programRootFolder() {
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (appDir.isEmpty())
        return QDir::currentPath();
    // An installed program keeps its resources apart from the executable.
    for (const QString& resources : {appDir + "/../share/dashboard", appDir + "/../Resources"}) {
        if (QFileInfo(resources + "/assets").isDir())
            return QDir(resources).absolutePath();
    }
    return appDir;
}

QString get_bundled_asset_path(const QString& relativePath) {
    const QString joined = QDir(programRootFolder()).absoluteFilePath(relativePath);
    // The canonical path is empty when the file does not exist, which is why the merely cleaned
    // path follows as the answer for a missing asset.
    const QString resolved = QFileInfo(joined).canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved;
    if (!joined.isEmpty())
        return QDir::cleanPath(joined);
    return QDir::current().absoluteFilePath(relativePath);
}

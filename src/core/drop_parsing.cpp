// SPDX-License-Identifier: MIT
#include "core/drop_parsing.h"

#include "core/constants.h"
#include "core/entry_rules.h"
#include "core/helpers.h"
#include "core/platform/platform.h"
#include "core/unicode_text.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace {

// The list syntax separates words by ASCII white space only; a no-break space belongs to a name.
bool isListSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

// Two indexes move inward from the ends, so only the outer characters go: with the quote as the
// set, "a"b" gives a"b. When the text is empty or holds nothing but such characters, the indexes
// meet and the result is empty.
QString stripChars(const QString& text, QStringView chars) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && chars.contains(text.at(begin)))
        ++begin;
    while (end > begin && chars.contains(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Without the ASCII limit, isLetterOrNumber() would also accept "ä", and "$HOMEä" would ask for
// another variable. The hyphen counts under Windows rules only: "$A-B" names "A-B" there,
// elsewhere it names "A" and "-B" follows as plain text.
bool isVariableChar(QChar c, bool windowsRules) {
    const bool ascii = c.unicode() < 128;
    return ascii &&
           (c.isLetterOrNumber() || c == QLatin1Char('_') || (windowsRules && c == QLatin1Char('-')));
}

// Goes through the text once from left to right. A value that is put in is not scanned again, so a
// "$" inside it stays as it is and a variable that mentions itself cannot loop.
QString expandVariables(const QString& text, const Platform& platform) {
    const bool windowsRules = platform.isWindows();
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // The three positions are set together, and only for a complete reference with a non-empty
        // name. While next is still -1, the character at i is plain text.
        qsizetype nameStart = -1;
        qsizetype nameEnd = -1; // one past the name
        qsizetype next = -1;    // one past the whole reference
        if (c == QLatin1Char('$') && i + 1 < n && text.at(i + 1) == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 2);
            // Refuses a missing "}" (close is -1) as well as the empty "${}" (close is i + 2). In
            // both cases the "$" is copied alone and the scan goes on at the "{".
            if (close > i + 2) {
                nameStart = i + 2;
                nameEnd = close;
                next = close + 1;
            }
        } else if (c == QLatin1Char('$')) {
            qsizetype j = i + 1;
            while (j < n && isVariableChar(text.at(j), windowsRules))
                ++j;
            // A "$" with no name character after it, as in "5 $" or "$/", is plain text.
            if (j > i + 1) {
                nameStart = i + 1;
                nameEnd = j;
                next = j;
            }
        } else if (windowsRules && c == QLatin1Char('%')) {
            const qsizetype close = text.indexOf(QLatin1Char('%'), i + 1);
            // In "%%" the second sign is at i + 1, so the first is copied as text and the second
            // may still open a reference: "%%A%" gives "%" and then the value of A.
            if (close > i + 1) {
                nameStart = i + 1;
                nameEnd = close;
                next = close + 1;
            }
        }
        if (next < 0) {
            out += c;
            ++i;
            continue;
        }
        // An unknown variable stays as written, so a literal "%" or "$" in a file name survives.
        const std::optional<QString> value = platform.environment(text.mid(nameStart, nameEnd - nameStart));
        // An unknown reference is copied from its first sign to its last, and i moves past all of
        // it, so its closing sign does not open another one.
        out += value ? *value : text.mid(i, next - i);
        i = next;
    }
    return out;
}

// lastIndexOf() gives -1 without a separator, so mid(0) returns the whole text. A path that ends
// in a separator gives an empty name. Outside Windows rules a backslash is an ordinary character
// of the name.
QString lastComponent(const QString& path, bool windowsRules) {
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (windowsRules)
        cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// The name as the next start reads it back: trimmed, and "Ohne Name" when nothing is left (a file
// called " .pdf").
Json record(const QString& type, const QString& name, const QString& path) {
    const QString shown = safe_string(name);
    return Json{{"type", type.toStdString()},
                {"name", (shown.isEmpty() ? QStringLiteral("Ohne Name") : shown).toStdString()},
                {"path", path.toStdString()}};
}

} // namespace

// On each round i stands at the blanks before a word, and each of the three word forms leaves it
// just past the word. The check after them relies on this to see what follows a closing brace or
// quote.
std::optional<QStringList> splitToolkitList(const QString& text) {
    QStringList words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && isListSpace(text.at(i)))
            ++i;
        if (i >= n)
            break;
        QString word;
        const QChar first = text.at(i);
        if (first == QLatin1Char('{')) {
            // Braces keep their content literally; escaped braces do not count for nesting.
            int depth = 1;
            const qsizetype start = ++i;
            while (i < n && depth > 0) {
                const QChar c = text.at(i);
                // Skips the pair without a look at its second character, so "\}" does not lower
                // the depth. Both characters stay in the word: "{a\}b}" gives "a\}b", with the
                // backslash.
                if (c == QLatin1Char('\\') && i + 1 < n) {
                    i += 2;
                    continue;
                }
                if (c == QLatin1Char('{'))
                    ++depth;
                else if (c == QLatin1Char('}'))
                    --depth;
                ++i;
            }
            if (depth > 0)
                return std::nullopt;
            // Here i is one past the closing brace, so the content ends before i - 1. For "{a b}"
            // start is 1 and i is 5, which takes 3 characters, "a b". "{}" gives an empty word,
            // which is kept.
            word = text.mid(start, i - 1 - start);
        } else if (first == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text.at(i);
                // Unlike in braces, the backslash is dropped here and the next character is taken
                // as it is, so an escaped quote does not close the word.
                if (c == QLatin1Char('\\') && i + 1 < n) {
                    word += text.at(i + 1);
                    i += 2;
                    continue;
                }
                // Moves on before the quote is tested, so that i is past the closing quote when
                // the loop ends.
                ++i;
                if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                word += c;
            }
            if (!closed)
                return std::nullopt;
        } else {
            // Braces and quotes have a meaning only at the start of a word; in "a{b" the brace is
            // an ordinary character. An escaped blank does not end the word, and a backslash at
            // the very end of the text stands for itself.
            while (i < n && !isListSpace(text.at(i))) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n) {
                    word += text.at(i + 1);
                    i += 2;
                    continue;
                }
                word += text.at(i);
                ++i;
            }
        }
        // "{a}b" or "\"a\"b": the closing brace or quote must end the word.
        if (i < n && !isListSpace(text.at(i)))
            return std::nullopt;
        words << word;
    }
    return words;
}

// Picks for each word a form that splitToolkitList() reads back. The empty word has to be tested
// first: none_of() is true for it, and written bare it would vanish between two blanks.
QString toToolkitList(const QStringList& words) {
    const auto breaksBraces = [](QChar c) {
        return c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('\\');
    };
    const auto isSpecial = [&breaksBraces](QChar c) {
        return breaksBraces(c) || isListSpace(c) || c == QLatin1Char('"');
    };
    QStringList written;
    for (const QString& word : words) {
        if (word.isEmpty()) {
            written << QStringLiteral("{}");
        } else if (std::none_of(word.begin(), word.end(), isSpecial)) {
            written << word;
        } else if (std::none_of(word.begin(), word.end(), breaksBraces)) {
            // Braces keep blanks and quotes literally; they cannot hold an unpaired brace or a
            // trailing backslash, which are escaped below instead.
            written << QLatin1Char('{') + word + QLatin1Char('}');
        } else {
            QString escaped;
            for (const QChar c : word) {
                if (isSpecial(c))
                    escaped += QLatin1Char('\\');
                escaped += c;
            }
            written << escaped;
        }
    }
    return written.join(QLatin1Char(' '));
}

QStringList parse_drop_data(const QString& data) {
    const QString text = safe_string(data);
    if (text.isEmpty())
        return {};

    if (const std::optional<QStringList> words = splitToolkitList(text)) {
        QStringList items;
        for (const QString& word : *words) {
            const QString item = safe_string(word);
            if (!item.isEmpty())
                items << item;
        }
        // A valid list may still hold only blank words. For "{}" the scan below finds an empty
        // group as well, and the text "{}" itself becomes the only item.
        if (!items.isEmpty())
            return items;
    }

    // Not a list (text from a browser or another program): pick out what looks like items.
    static const QRegularExpression scan(QStringLiteral(R"(\{([^{}]*)\}|(".*?")|(\S+))"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    QStringList items;
    // QRegularExpression matches nothing in text that is not valid UTF-16, so the scan gets the
    // text after withoutLoneSurrogates().
    for (const QRegularExpressionMatch& match : scan.globalMatch(withoutLoneSurrogates(text))) {
        // A group that took no part starts at -1. Testing the start and not the captured text
        // keeps an empty brace pair in group 1.
        int group = 3;
        if (match.capturedStart(1) >= 0)
            group = 1;
        else if (match.capturedStart(2) >= 0)
            group = 2;
        // Group 2 was captured with its quotes, which go here. The text "a b" {c is no valid list
        // because of the open brace; the scan gives the two items a b and {c.
        const QString item = stripChars(safe_string(match.captured(group)), u"\"");
        if (!item.isEmpty())
            items << item;
    }
    if (items.isEmpty())
        items << text;
    return items;
}

bool isFileUri(const QString& value) {
    return value.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive) ||
           value.startsWith(QLatin1String("file://localhost/"), Qt::CaseInsensitive);
}

QString fileUriToPath(const QString& value, bool windowsRules) {
    QString rest;
    if (value.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive))
        rest = value.mid(7);
    else if (value.startsWith(QLatin1String("file://localhost/"), Qt::CaseInsensitive))
        rest = value.mid(16);
    else
        return value;

    QString path = QUrl::fromPercentEncoding(rest.toUtf8());
    if (windowsRules) {
        static const QRegularExpression drive(QStringLiteral("^/[A-Za-z]:/"));
        if (drive.match(path).hasMatch())
            path.remove(0, 1);
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    return path;
}

QString fileUriToPath(const QString& value, const Platform& platform) {
    return fileUriToPath(value, platform.isWindows());
}

// The "~" is replaced first, then variables are expanded in the whole result, the home folder
// included. "~anna/x" is not a home path here and keeps its "~".
QString expandUserAndVariables(const QString& path, const Platform& platform) {
    const bool windowsRules = platform.isWindows();
    QString result = path;
    const auto isSeparator = [windowsRules](QChar c) {
        return c == QLatin1Char('/') || (windowsRules && c == QLatin1Char('\\'));
    };
    if (result.startsWith(QLatin1Char('~')) && (result.size() == 1 || isSeparator(result.at(1)))) {
        QString home = platform.homeFolder();
        // "/home/anna/" loses its last separator so that "~/x" does not get two in a row. One
        // character is always left, so a home of "/" survives. An empty home leaves the "~" as
        // written.
        while (home.size() > 1 && isSeparator(home.back()))
            home.chop(1);
        if (!home.isEmpty()) {
            // A home of "/" must not turn "~/x" into "//x".
            if (home.size() == 1 && isSeparator(home.at(0)) && result.size() > 1)
                result = result.mid(1);
            else
                result = home + result.mid(1);
        }
    }
    return expandVariables(result, platform);
}

bool isDropWebAddress(const QString& value, const Platform& platform) {
    QString text = safe_string(value);
    // "file:///home/anna/a.pdf" would pass is_probable_url; what it names is a path.
    if (isFileUri(text))
        text = fileUriToPath(text, platform);
    // Several lines are several values (an address list), never one address.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return false;
    // What is_url accepts is an address without a look at the disk; only the weaker guess below is
    // checked against existing files.
    if (is_url(text))
        return true;
    if (!is_probable_url(text))
        return false;
    // Absolute and home paths are paths even when nothing exists there (any more): a vanished
    // "/home/user/a.pdf" must not become the address "https:///home/user/a.pdf".
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('~')))
        return false;
    // A relative name is looked up from the current working directory, so the answer for the same
    // text can change with that directory and with what is on the disk.
    return !QFileInfo::exists(expandUserAndVariables(text, platform));
}

// Tries three readings from strict to loose and returns the first that normalize_url does not turn
// into an empty text. An empty result only ends that attempt, and the search goes on.
std::optional<QString> extract_browser_url_from_drop(const QString& data, const Platform& platform) {
    const QString text = safe_string(data);
    if (text.isEmpty())
        return std::nullopt;

    static constexpr QStringView wrapping = u"{}\"' ";
    const QString whole = stripChars(text, wrapping);
    if (!whole.isEmpty() && isDropWebAddress(whole, platform)) {
        const QString address = normalize_url(whole);
        if (!address.isEmpty())
            return address;
    }

    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // "\r\n" stands first in the pattern so that it counts as one break and not as two.
    for (const QString& rawLine : withoutLoneSurrogates(text).split(lineBreak)) {
        const QString line = stripChars(safe_string(rawLine), wrapping);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (isDropWebAddress(line, platform)) {
            const QString address = normalize_url(line);
            if (!address.isEmpty())
                return address;
        }
    }

    // HTML or prose: the first address, without the punctuation that usually follows it.
    static const QRegularExpression run(QStringLiteral(R"(https?://[^\s<>"{}]+)"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = run.match(withoutLoneSurrogates(text));
    if (match.hasMatch()) {
        QString found = match.captured(0);
        while (!found.isEmpty() && QStringView(u".,;)").contains(found.back()))
            found.chop(1);
        const QString address = normalize_url(found);
        if (!address.isEmpty())
            return address;
    }
    return std::nullopt;
}

// The suffix is taken from the last component alone, so a dot in a folder name does not count. It
// is put in lower case before the lookup, so PROGRAM_EXTENSIONS must hold its suffixes in lower
// case.
QString entryTypeForPath(const QString& path, bool windowsRules) {
    const QString suffix = fileNameExtension(lastComponent(path, windowsRules)).toLower();
    return PROGRAM_EXTENSIONS.contains(suffix) ? QStringLiteral("program") : QStringLiteral("file");
}

Json websiteEntry(const QString& address) {
    const QString domain = clean_domain(address);
    return record(QStringLiteral("website"), domain.isEmpty() ? address : domain, address);
}

Json fileEntry(const QString& name, const QString& path, bool windowsRules) {
    return record(entryTypeForPath(path, windowsRules), name, path);
}

// The order matters: a file URI first becomes a path, then the address test runs on the text as
// dropped, and only what is no address is expanded and looked for on the disk.
std::optional<Json> build_entry_from_drop(const QString& value, const Platform& platform) {
    QString text = safe_string(value);
    if (text.isEmpty())
        return std::nullopt;
    if (isFileUri(text))
        text = fileUriToPath(text, platform);

    if (isDropWebAddress(text, platform)) {
        const QString address = normalize_url(text);
        if (address.isEmpty())
            return std::nullopt;
        return websiteEntry(address);
    }

    const bool windowsRules = platform.isWindows();
    QString path = expandUserAndVariables(text, platform);
    if (windowsRules) {
        // Done after the expansion, so that slashes from the home folder or a variable's value are
        // turned too.
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // "\C:\x" from a converted URI, but never the "\\" of a network path.
        if (path.size() > 2 && path.at(0) == QLatin1Char('\\') && path.at(1) != QLatin1Char('\\')) {
            while (path.startsWith(QLatin1Char('\\')))
                path.remove(0, 1);
        }
    }

    // A drive root or share has no file name of its own; then the path names the entry.
    const auto nameFor = [windowsRules](const QString& p) {
        const QString name = get_file_name(p, windowsRules);
        return name.isEmpty() ? p : name;
    };

    const QFileInfo info(path);
    if (info.exists()) {
        // cleanPath() works with "/", so the native separators come last. It also drops a trailing
        // slash, so the folder "/home/anna/Bilder/" still gets the name "Bilder".
        const QString absolute = QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
        return fileEntry(nameFor(absolute), absolute, windowsRules);
    }
    // Drives and shares that are not reachable right now are still worth an entry.
    if ((path.size() > 1 && path.at(1) == QLatin1Char(':')) || path.startsWith(QLatin1String("\\\\")))
        return fileEntry(nameFor(path), path, windowsRules);
    // A local path that no longer exists ends here, and so does plain text that is neither an
    // address nor a path.
    return std::nullopt;
}

QString entryLogText(const Json& entry) {
    // A value that is no object, or one without the key, gives an empty text, so that at() is only
    // reached for a key that exists.
    const auto field = [&entry](const char* key) {
        return entry.is_object() && entry.contains(key) ? safe_string(entry.at(key)) : QString();
    };
    // One arg() call with all three values fills the places in a single pass. With chained calls,
    // a name that contains "%3" would have the path put into it.
    return QStringLiteral("type=\"%1\" name=\"%2\" path=\"%3\"")
        .arg(field("type"), field("name"), field("path"));
}

// SPDX-License-Identifier: MIT
#include "core/service_status_rules.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr qsizetype ARUBA_REACH = 1000;

// Every pattern is ASCII, so lower-casing the ASCII letters alone keeps offsets and finds the same.
std::string asciiLower(const QByteArray& page) {
    std::string lower(page.constData(), static_cast<std::size_t>(page.size()));
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool contains(std::string_view text, std::string_view pattern) {
    return text.find(pattern) != std::string_view::npos;
}

std::vector<std::size_t> occurrences(std::string_view text, std::string_view pattern) {
    std::vector<std::size_t> found;
    for (std::size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + 1))
        found.push_back(at);
    return found;
}

// Distances are in characters: a UTF-8 continuation byte is no character of its own. The cursor
// only moves forward, so a whole scan of the page stays linear.
class CharCounter {
public:
    explicit CharCounter(std::string_view text) : m_text(text) {}
    // Characters that start in [0, offset).
    std::size_t before(std::size_t offset) {
        if (offset < m_offset) {
            m_offset = 0;
            m_count = 0;
        }
        for (; m_offset < offset; ++m_offset) {
            if ((static_cast<unsigned char>(m_text[m_offset]) & 0xC0) != 0x80)
                ++m_count;
        }
        return m_count;
    }

private:
    std::string_view m_text;
    std::size_t m_offset = 0;
    std::size_t m_count = 0;
};

struct Word {
    std::size_t start;
    std::size_t end;
    std::string_view text;
};

constexpr std::array<std::string_view, 5> STATUS_WORDS = {"operational", "degraded performance",
                                                          "partial outage", "major outage", "maintenance"};

} // namespace

QString serviceStateColor(const QString& state) {
    if (state == QLatin1String("ok"))
        return QStringLiteral("#16A34A");
    if (state == QLatin1String("warning"))
        return QStringLiteral("#D97706");
    if (state == QLatin1String("error"))
        return QStringLiteral("#DC2626");
    return QStringLiteral("#64748B");
}

ServiceStatus nfonStatusFromPage(const QByteArray& page) {
    const std::string lower = asciiLower(page);
    if (contains(lower, "all systems operational"))
        return {QStringLiteral("Operational"), QStringLiteral("ok")};
    if (contains(lower, "major outage") || contains(lower, "major incident"))
        return {QString::fromUtf8("Störung"), QStringLiteral("error")};
    if (contains(lower, "partial outage") || contains(lower, "degraded performance") ||
        contains(lower, "service disruption"))
        return {QString::fromUtf8("Eingeschränkt"), QStringLiteral("warning")};
    return {QString::fromUtf8("Status prüfen"), QStringLiteral("warning")};
}

ServiceStatus nfonNoConnectionStatus() {
    return {QStringLiteral("keine Verbindung"), QStringLiteral("unknown")};
}

ServiceStatus nfonFailureStatus() {
    return {QStringLiteral("Verbindungsfehler"), QStringLiteral("unknown")};
}

std::optional<QString> arubaEu2StatusWord(const QByteArray& page) {
    const std::string lower = asciiLower(page);
    const std::string_view text(lower);
    constexpr std::string_view name = "eu-central2";
    const std::vector<std::size_t> names = occurrences(text, name);
    if (names.empty())
        return std::nullopt;

    // No two status words can overlap, so sorted by start they are sorted by end as well.
    std::vector<Word> words;
    for (const std::string_view word : STATUS_WORDS) {
        for (const std::size_t at : occurrences(text, word))
            words.push_back({at, at + word.size(), word});
    }
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.start < b.start; });

    // Forward: the first word starting at or after the end of a name, at most ARUBA_REACH
    // characters later; the first name that has one wins.
    {
        CharCounter fromName(text);
        CharCounter toWord(text);
        auto word = words.begin();
        for (const std::size_t at : names) {
            const std::size_t nameEnd = at + name.size();
            while (word != words.end() && word->start < nameEnd)
                ++word;
            if (word == words.end())
                break;
            const std::size_t gap = toWord.before(word->start) - fromName.before(nameEnd);
            if (gap <= static_cast<std::size_t>(ARUBA_REACH))
                return QString::fromLatin1(word->text.data(), static_cast<qsizetype>(word->text.size()));
        }
    }
    // Backward: the last word ending at or before the start of a name, at most ARUBA_REACH
    // characters before it; the first name that has one wins.
    {
        CharCounter fromWord(text);
        CharCounter toName(text);
        std::size_t taken = 0; // words[0, taken) end at or before the current name
        for (const std::size_t at : names) {
            while (taken < words.size() && words[taken].end <= at)
                ++taken;
            if (taken == 0)
                continue;
            const Word& word = words[taken - 1];
            const std::size_t gap = toName.before(at) - fromWord.before(word.end);
            if (gap <= static_cast<std::size_t>(ARUBA_REACH))
                return QString::fromLatin1(word.text.data(), static_cast<qsizetype>(word.text.size()));
        }
    }
    return std::nullopt;
}

ServiceStatus arubaEu2StatusFromPage(const QByteArray& page) {
    const std::optional<QString> word = arubaEu2StatusWord(page);
    if (!word)
        return {QString::fromUtf8("EU2: Status prüfen"), QStringLiteral("warning")};
    if (*word == QLatin1String("operational"))
        return {QStringLiteral("EU2 Operational"), QStringLiteral("ok")};
    if (*word == QLatin1String("major outage") || *word == QLatin1String("partial outage"))
        return {QString::fromUtf8("EU2 Störung"), QStringLiteral("error")};
    return {QStringLiteral("EU2 eingeschränkt"), QStringLiteral("warning")};
}

ServiceStatus arubaNoConnectionStatus() {
    return {QStringLiteral("EU2: keine Verbindung"), QStringLiteral("unknown")};
}

ServiceStatus arubaFailureStatus() {
    return {QStringLiteral("EU2: Verbindungsfehler"), QStringLiteral("unknown")};
}

// SPDX-License-Identifier: MIT
#include "core/service_status_rules.h"

#include <array>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t ARUBA_REACH = 1000;

// Every pattern is ASCII, so folding the ASCII letters alone finds the same as ignoring case in
// full, and offsets stay those of the page.
char folded(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive Boyer-Moore-Horspool search of one lower-case pattern: status pages are full
// of the patterns' first letters, so a plain scan would stop at nearly every byte.
class Finder {
public:
    explicit Finder(std::string_view pattern) : m_pattern(pattern) {
        m_skip.fill(pattern.size());
        for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
            const auto c = static_cast<unsigned char>(pattern[i]);
            m_skip[c] = pattern.size() - 1 - i;
            if (c >= 'a' && c <= 'z')
                m_skip[c - 'a' + 'A'] = pattern.size() - 1 - i;
        }
    }

    std::size_t size() const { return m_pattern.size(); }
    std::size_t find(std::string_view text, std::size_t from) const {
        const std::size_t length = m_pattern.size();
        for (std::size_t at = from; at + length <= text.size();) {
            std::size_t i = length;
            while (i > 0 && folded(text[at + i - 1]) == m_pattern[i - 1])
                --i;
            if (i == 0)
                return at;
            at += m_skip[static_cast<unsigned char>(text[at + length - 1])];
        }
        return std::string_view::npos;
    }

private:
    std::string_view m_pattern;
    std::array<std::size_t, 256> m_skip{};
};

bool contains(std::string_view text, std::string_view pattern) {
    return Finder(pattern).find(text, 0) != std::string_view::npos;
}

// Distances are in characters: a UTF-8 continuation byte is no character of its own. The cursor
// only moves forward, so a whole scan of the page stays linear.
class CharCounter {
public:
    CharCounter(std::string_view text, std::size_t base) : m_text(text), m_base(base), m_offset(base) {}
    // Characters that start in [base, offset), for offsets at or after the base.
    std::size_t before(std::size_t offset) {
        if (offset < m_offset) {
            m_offset = m_base;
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
    std::size_t m_base;
    std::size_t m_offset;
    std::size_t m_count = 0;
};

constexpr std::array<std::string_view, 5> STATUS_WORDS = {"operational", "degraded performance",
                                                          "partial outage", "major outage", "maintenance"};
constexpr std::string_view COMPONENT = "eu-central2";

// One status word and where it occurs relative to a position that only moves forward: the
// occurrences just before and at or after it. Each word's page scan is done once in total.
class WordCursor {
public:
    WordCursor(std::string_view text, std::string_view word, std::size_t from)
        : m_text(text), m_finder(word) {
        m_next = m_finder.find(text, from);
    }

    // Start of the first occurrence at or after `from`, or npos.
    std::size_t firstFrom(std::size_t from) {
        while (m_next != std::string_view::npos && m_next < from)
            step();
        return m_next;
    }
    // End of the last occurrence that ends at or before `limit`, or npos.
    std::size_t lastEndingBy(std::size_t limit) {
        while (m_next != std::string_view::npos && m_next + m_finder.size() <= limit)
            step();
        return m_previous == std::string_view::npos ? m_previous : m_previous + m_finder.size();
    }

private:
    void step() {
        m_previous = m_next;
        m_next = m_finder.find(m_text, m_next + 1);
    }

    std::string_view m_text;
    Finder m_finder;
    std::size_t m_previous = std::string_view::npos;
    std::size_t m_next = std::string_view::npos;
};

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
    const std::string_view text(page.constData(), static_cast<std::size_t>(page.size()));
    if (contains(text, "all systems operational"))
        return {QStringLiteral("Operational"), QStringLiteral("ok")};
    if (contains(text, "major outage") || contains(text, "major incident"))
        return {QString::fromUtf8("Störung"), QStringLiteral("error")};
    if (contains(text, "partial outage") || contains(text, "degraded performance") ||
        contains(text, "service disruption"))
        return {QString::fromUtf8("Eingeschränkt"), QStringLiteral("warning")};
    return {QString::fromUtf8("Status prüfen"), QStringLiteral("warning"), false};
}

ServiceStatus nfonNoConnectionStatus() {
    return {QStringLiteral("keine Verbindung"), QStringLiteral("unknown")};
}

ServiceStatus nfonFailureStatus() {
    return {QStringLiteral("Verbindungsfehler"), QStringLiteral("unknown")};
}

// Whether [from, to) holds at most ARUBA_REACH characters. Bytes decide most cases at once (a
// character has one to four bytes); the counters, shared across calls, settle the rest.
bool withinReach(std::size_t from, std::size_t to, CharCounter& fromCounter, CharCounter& toCounter) {
    const std::size_t bytes = to - from;
    if (bytes <= ARUBA_REACH)
        return true;
    if (bytes > 4 * ARUBA_REACH)
        return false;
    return toCounter.before(to) - fromCounter.before(from) <= ARUBA_REACH;
}

std::optional<QString> arubaEu2StatusWord(const QByteArray& page) {
    const std::string_view text(page.constData(), static_cast<std::size_t>(page.size()));
    const Finder component(COMPONENT);
    const std::size_t firstName = component.find(text, 0);
    if (firstName == std::string_view::npos)
        return std::nullopt;
    const auto word = [](std::size_t index) {
        return QString::fromLatin1(STATUS_WORDS[index].data(),
                                   static_cast<qsizetype>(STATUS_WORDS[index].size()));
    };
    const auto cursors = [&](std::size_t from) {
        std::vector<WordCursor> all;
        for (const std::string_view status : STATUS_WORDS)
            all.emplace_back(text, status, from);
        return all;
    };

    // Forward: the nearest word starting at or after the end of a name, at most ARUBA_REACH
    // characters later; the first name that has one wins.
    {
        const std::size_t base = firstName + COMPONENT.size();
        std::vector<WordCursor> words = cursors(base);
        CharCounter toName(text, base);
        CharCounter toWord(text, base);
        for (std::size_t at = firstName; at != std::string_view::npos; at = component.find(text, at + 1)) {
            const std::size_t nameEnd = at + COMPONENT.size();
            std::size_t nearest = std::string_view::npos;
            std::size_t which = 0;
            for (std::size_t i = 0; i < words.size(); ++i) {
                const std::size_t start = words[i].firstFrom(nameEnd);
                if (start < nearest) {
                    nearest = start;
                    which = i;
                }
            }
            if (nearest == std::string_view::npos)
                break;
            if (withinReach(nameEnd, nearest, toName, toWord))
                return word(which);
        }
    }
    // Backward: the nearest word ending at or before the start of a name, at most ARUBA_REACH
    // characters before it; the first name that has one wins.
    {
        std::vector<WordCursor> words = cursors(0);
        CharCounter toWord(text, 0);
        CharCounter toName(text, 0);
        for (std::size_t at = firstName; at != std::string_view::npos; at = component.find(text, at + 1)) {
            std::size_t nearestEnd = 0;
            std::optional<std::size_t> which;
            for (std::size_t i = 0; i < words.size(); ++i) {
                const std::size_t end = words[i].lastEndingBy(at);
                if (end != std::string_view::npos && (!which || end > nearestEnd)) {
                    nearestEnd = end;
                    which = i;
                }
            }
            if (which && withinReach(nearestEnd, at, toWord, toName))
                return word(*which);
        }
    }
    return std::nullopt;
}

ServiceStatus arubaEu2StatusFromPage(const QByteArray& page) {
    const std::optional<QString> word = arubaEu2StatusWord(page);
    if (!word)
        return {QString::fromUtf8("EU2: Status prüfen"), QStringLiteral("warning"), false};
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

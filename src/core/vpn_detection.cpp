// SPDX-License-Identifier: MIT
#include "core/vpn_detection.h"

#include "core/bounded_read.h"
#include "core/console_log.h"
#include "core/helpers.h"
#include "core/platform/platform.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Decides which OpenVPN profiles are connected and judges the log of a connection attempt started
// through OpenVPN GUI. Detection needs two kinds of evidence: a running openvpn.exe whose command
// line names the profile, and a GUI log whose last up marker is not followed by a down marker.
// Command lines come from a PowerShell query whose bytes are decoded, split and normalised before
// they are compared. Logs are read only from their tail, and a failed read or query is written to
// the console and then treated as no evidence. The connect verdict works on a tail and times
// handed in by its caller, so it touches no file itself.
const QRegularExpression& lineBreaks() {
    static const QRegularExpression pattern(QStringLiteral("\r\n|\n|\r"));
    return pattern;
}

// The text is overwritten even when decoding fails, so callers may use it only after a true
// result.
bool decodesStrictly(QStringConverter::Encoding encoding, const QByteArray& bytes, QString* text) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    *text = decoder.decode(bytes);
    // Asked only after the assignment above: QStringDecoder decodes lazily, and errors are known
    // once the result has been turned into a QString.
    return !decoder.hasError();
}

// Windows-1252: Latin-1 with printable characters in 0x80..0x9F; five bytes there are undefined.
bool decodeWindows1252(const QByteArray& bytes, QString* text) {
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    text->clear();
    text->reserve(bytes.size());
    for (const char byte : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and
        // miss the range test below.
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x80 && value < 0xA0) {
            const char16_t mapped = high[value - 0x80];
            // A zero entry marks an undefined byte. Refusing the whole input lets the caller fall
            // back to another decoding.
            if (!mapped)
                return false;
            text->append(QChar(mapped));
        } else {
            text->append(QChar(value));
        }
    }
    return true;
}

qsizetype lastOf(const QString& text, const QString& marker) {
    return text.lastIndexOf(marker);
}

} // namespace

// Any of these in the log of an attempt ends it as failed. The search is case-sensitive, here and
// for the down markers.
const QStringList& vpnConnectFailureMarkers() {
    static const QStringList markers = {QStringLiteral("Exiting due to fatal error"),
                                        QStringLiteral("AUTH_FAILED"), QStringLiteral("Options error:"),
                                        QStringLiteral("TLS Error:")};
    return markers;
}

// Besides fatal errors this holds the lines of an ordinary shutdown. They count only behind the
// last up marker, so the end of an earlier session does not hide a newer connection.
const QStringList& vpnDownMarkers() {
    static const QStringList markers = {QStringLiteral("Exiting due to fatal error"),
                                        QStringLiteral("AUTH_FAILED"),
                                        QStringLiteral("SIGTERM"),
                                        QStringLiteral("process exiting"),
                                        QStringLiteral("Closing DCO interface"),
                                        QStringLiteral("Closing TUN/TAP interface"),
                                        QStringLiteral("TCP/UDP: Closing socket")};
    return markers;
}

// The log_dir value in the registry wins on Windows; elsewhere, or when it is missing or blank,
// the folder is OpenVPN/log below the user's home.
QString get_openvpn_gui_log_dir(const Platform& platform) {
    const QString home = platform.environment(QStringLiteral("USERPROFILE")).value_or(platform.homeFolder());
    const QString fallback = joinPath(joinPath(home, QStringLiteral("OpenVPN")), QStringLiteral("log"));
    if (!platform.isWindows())
        return fallback;
    const auto configured = platform.readRegistryString(
        QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\OpenVPN-GUI"), QStringLiteral("log_dir"));
    if (!configured)
        return fallback;
    const QString folder = expandEnvironmentReferences(configured->trimmed(), platform);
    return folder.isEmpty() ? fallback : folder;
}

QString get_openvpn_gui_log_path(const QString& profilePath, const Platform& platform) {
    return joinPath(get_openvpn_gui_log_dir(platform),
                    get_gui_profile_id(profilePath, platform.isWindows()) + QStringLiteral(".log"));
}

// A log that does not exist is a success with empty text, as a profile may never have been
// started. Failure is kept for a file that is there but cannot be opened or positioned.
Result<QString> read_openvpn_gui_log_tail(const QString& logPath, qint64 maxBytes) {
    const QFileInfo info(logPath);
    if (!info.exists() || !info.isFile())
        return QString();
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QString>::failure(file.errorString());
    // The log may be rotated or cut while it is read: read at most maxBytes from where the tail began.
    const qint64 size = file.size();
    // With 300000 bytes and a limit of 262144, reading starts at byte 37856. The cut can fall
    // inside a line or a multi-byte character, so the first line of a tail may be incomplete.
    if (size > maxBytes && !file.seek(size - maxBytes))
        return Result<QString>::failure(file.errorString());
    return decodeUtf8Dropping(readAtMost(file, maxBytes));
}

// For callers that need no reason: a failed read goes to the console and looks like an empty log,
// which counts as not active.
QString logTailOrNothing(const QString& logPath, qint64 maxBytes) {
    const Result<QString> tail = read_openvpn_gui_log_tail(logPath, maxBytes);
    if (!tail.ok()) {
        consoleLine(QStringLiteral("OpenVPN GUI Log lesen"), tail.error());
        return {};
    }
    return tail.value();
}

// Seconds since the epoch with milliseconds as the fraction. A missing file gives 0.0, which
// judgeGuiConnectLog takes as older than the attempt.
double logModificationTime(const QString& logPath) {
    const QDateTime modified = QFileInfo(logPath).lastModified();
    return modified.isValid() ? modified.toMSecsSinceEpoch() / 1000.0 : 0.0;
}

QStringList lastNonBlankLines(const QString& text, int count) {
    QStringList result;
    const QStringList lines = text.split(lineBreaks());
    // Walks from the end and prepends, so the result keeps the log's order while the loop can stop
    // at count lines. For "a", blank, "b", "c" and count 2 it gives "b", "c".
    for (qsizetype i = lines.size() - 1; i >= 0 && result.size() < count; --i) {
        const QString line = lines.at(i).trimmed();
        if (!line.isEmpty())
            result.prepend(line);
    }
    return result;
}

GuiLogVerdict judgeGuiConnectLog(const QString& tail, double logModified, double connectStarted) {
    // A log last written before this attempt tells of an earlier one. Two seconds of slack allow
    // for coarse file times: with a start at 100.0, a log from 98.0 is still judged and one from
    // 97.9 is not.
    if (tail.isEmpty() || logModified < connectStarted - 2.0)
        return {};
    // Tested before the failure markers, so a tail that holds both counts as up.
    if (tail.contains(VPN_UP_MARKER))
        return {GuiLogVerdict::Up, {}};
    for (const QString& marker : vpnConnectFailureMarkers()) {
        if (tail.contains(marker))
            return {GuiLogVerdict::Failed, lastNonBlankLines(tail, 8)};
    }
    return {};
}

QString guiConnectFailureText(const QStringList& lines) {
    return QStringLiteral("OpenVPN-Verbindung fehlgeschlagen.\n\n") + lines.join(QLatin1Char('\n'));
}

QString guiConnectTimeoutText(int timeoutSeconds, const QStringList& lines) {
    QString text =
        QStringLiteral("Die OpenVPN-Verbindung wurde innerhalb von %1 Sekunden nicht als aktiv erkannt.")
            .arg(timeoutSeconds);
    if (!lines.isEmpty())
        text += QStringLiteral("\n\nLetzte Logmeldungen:\n") + lines.join(QLatin1Char('\n'));
    return text;
}

bool logTextIndicatesActive(const QString& tail) {
    if (tail.isEmpty())
        return false;
    // The last marker matters, since one log can hold several sessions: up, SIGTERM, up is active,
    // while up, SIGTERM is not.
    const qsizetype up = lastOf(tail, VPN_UP_MARKER);
    if (up < 0)
        return false;
    // Only what follows the last up marker can say down again (the log's newest part is short).
    const QStringView after = QStringView(tail).mid(up + 1);
    for (const QString& marker : vpnDownMarkers()) {
        if (after.contains(marker))
            return false;
    }
    return true;
}

bool openvpn_log_indicates_active(const QString& profilePath, const Platform& platform) {
    // The up marker must lie within the last 262144 bytes of the log to be found.
    return logTextIndicatesActive(logTailOrNothing(get_openvpn_gui_log_path(profilePath, platform), 262144));
}

namespace {

// All arguments must have gone through normaliseForComparison with the same rules, because the
// tests are plain substring searches. An empty path or name would be found in every line, so
// callers turn blank profile paths away first.
bool matchesNormalised(const QString& fullPath, const QString& fileName, const QString& stem,
                       const QStringList& normalisedLines) {
    const QString config = QStringLiteral("--config ");
    for (const QString& line : normalisedLines) {
        if (line.contains(fullPath) || line.contains(fileName))
            return true;
        // The closing quote or blank marks the end of the stem: a profile "office" is not found in
        // "--config office2 ".
        if (line.contains(config + QLatin1Char('"') + stem + QLatin1Char('"')) ||
            line.contains(config + stem + QLatin1Char(' ')) || line.contains(config + fileName))
            return true;
    }
    return false;
}

} // namespace

// Takes raw command lines and normalises them itself. This checks the process side only; the log
// has no say here.
bool profileMatchesCommandLine(const QString& profilePath, const QStringList& commandLines,
                               bool windowsRules) {
    const QString path = profilePath.trimmed();
    if (path.isEmpty())
        return false;
    QStringList lines;
    for (const QString& line : commandLines)
        lines << normaliseForComparison(line, windowsRules);
    const QString absolute = absolutePathFor(path, windowsRules);
    const QString name = fileNameFor(absolute, windowsRules);
    return matchesNormalised(normaliseForComparison(absolute, windowsRules),
                             normaliseForComparison(name, windowsRules),
                             normaliseForComparison(get_file_name(name, windowsRules), windowsRules), lines);
}

// Tries the strictest reading first and moves on when it fails: UTF-8, UTF-16LE, Windows-1252. The
// last step accepts any bytes, so the caller gets text in every case.
QString decodePowerShellOutput(const QByteArray& bytes) {
    QString text;
    const QByteArray utf8Bom("\xEF\xBB\xBF");
    const QByteArray utf8 = bytes.startsWith(utf8Bom) ? bytes.mid(utf8Bom.size()) : bytes;
    // ASCII text in UTF-16 is valid UTF-8 too, but a command line never holds a NUL character.
    if (decodesStrictly(QStringConverter::Utf8, utf8, &text) && !text.contains(QChar(0)))
        return text;
    // UTF-16 uses two bytes per unit, so an odd length rules it out.
    if (bytes.size() % 2 == 0 && decodesStrictly(QStringConverter::Utf16LE, bytes, &text)) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    if (decodeWindows1252(bytes, &text))
        return text;
    return QString::fromUtf8(bytes);
}

// The script sets the output encoding to UTF-8 before it queries, so that paths with umlauts
// survive the pipe. It prints one command line per openvpn.exe process.
QStringList powerShellQueryArguments() {
    return {QStringLiteral("-NoProfile"),
            QStringLiteral("-NonInteractive"),
            QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"),
            QStringLiteral("-Command"),
            QStringLiteral("[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; $OutputEncoding = "
                           "[System.Text.Encoding]::UTF8; Get-CimInstance Win32_Process -Filter "
                           "\"Name='openvpn.exe'\" | ForEach-Object { $_.CommandLine }")};
}

// An empty list can mean no process, another platform or a failed query; only the console output
// tells them apart.
QStringList get_running_openvpn_command_lines(const Platform& platform) {
    if (!platform.isWindows())
        return {};
    const Result<PowerShellOutput> run =
        platform.runPowerShell(powerShellQueryArguments(), POWERSHELL_TIMEOUT_MS);
    if (!run.ok()) {
        consoleLine(QStringLiteral("VPN Prozessstatus PowerShell"), run.error());
        return {};
    }
    // Error output alone does not discard the result: it is reported, and whatever standard output
    // holds is still used.
    const QString errors = QString::fromUtf8(run->standardError).trimmed();
    if (!errors.isEmpty())
        consoleLine(QStringLiteral("VPN Status PowerShell"), errors);
    QStringList lines;
    for (const QString& line : decodePowerShellOutput(run->standardOutput).split(lineBreaks())) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    consoleLine(QStringLiteral("OpenVPN-Prozesse gefunden"), QString::number(lines.size()));
    return lines;
}

QList<int> detectActiveProfiles(const QList<VpnProfile>& profiles, const Platform& platform) {
    const QStringList commandLines = get_running_openvpn_command_lines(platform);
    for (qsizetype i = 0; i < commandLines.size(); ++i)
        consoleLine(QStringLiteral("OpenVPN Prozess %1").arg(i + 1), commandLines.at(i));
    return detectActiveProfiles(profiles, commandLines, platform);
}

// Returns indexes into profiles, in ascending order, so they are valid only as long as that list
// is unchanged. Profiles with a blank path are skipped but keep their index.
QList<int> detectActiveProfiles(const QList<VpnProfile>& profiles, const QStringList& commandLines,
                                const Platform& platform) {
    const bool windows = platform.isWindows();
    // Normalised once before the loop, as each profile is compared with the same lines.
    QStringList lines;
    lines.reserve(commandLines.size());
    for (const QString& line : commandLines)
        lines << normaliseForComparison(line, windows);
    QList<int> active;
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const QString path = profiles.at(i).path.trimmed();
        if (path.isEmpty())
            continue;
        const QString absolute = absolutePathFor(path, windows);
        const QString name = fileNameFor(absolute, windows);
        const bool process = matchesNormalised(
            normaliseForComparison(absolute, windows), normaliseForComparison(name, windows),
            normaliseForComparison(get_file_name(name, windows), windows), lines);
        // Read even when no process matched, so that the status line shows both findings.
        const bool log = openvpn_log_indicates_active(path, platform);
        consoleLine(QStringLiteral("VPN Status: %1 process= %2 log= %3")
                        .arg(vpnDisplayName(profiles.at(i).name),
                             process ? QStringLiteral("true") : QStringLiteral("false"),
                             log ? QStringLiteral("true") : QStringLiteral("false")));
        // Neither sign is enough alone: a process may still be connecting, and a log can end with
        // an up marker when the process was killed before it could write its shutdown lines.
        if (process && log)
            active << static_cast<int>(i);
    }
    return active;
}

// SPDX-License-Identifier: MIT
#include "core/failure_explanation.h"

namespace {

// "10 s", "0,3 s": whole seconds without decimals, the German decimal comma otherwise.
QString secondsText(int ms) {
    // Three significant digits: 10000 ms gives "10 s", 1234 ms gives "1,23 s".
    return QString::number(ms / 1000.0, 'g', 3).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" s");
}

// A status without a meaning shows its number alone, such as "HTTP 302". The meaning is inserted
// last, so a percent sign in it is not taken for a placeholder.
QString statusText(int status, const QString& meaning) {
    return meaning.isEmpty() ? QStringLiteral("HTTP %1").arg(status)
                             : QStringLiteral("HTTP %1: %2").arg(status).arg(meaning);
}

} // namespace

// A success returns the default cause without copying anything, because kind None is what the
// other functions here read as "the transfer went through".
FailureCause transportCause(const HttpResult& result) {
    FailureCause cause;
    if (result.ok())
        return cause;
    // A failed result that names no failure becomes Other; left at None, answerCause would pass it
    // over and blame the answer instead.
    cause.kind = result.failure == HttpFailure::None ? HttpFailure::Other : result.failure;
    cause.status = result.status;
    cause.waitedMs = result.waitedMs;
    cause.host = result.finalUrl.host();
    // failureExplanation shows this text only for Redirect and Other; the other kinds have fixed
    // wording.
    cause.detail = result.error;
    return cause;
}

// The transfer failure wins and problem is dropped: a Timeout together with Unreadable stays a
// Timeout, since there was no answer to judge.
FailureCause answerCause(const FailureCause& transport, AnswerProblem problem) {
    if (transport.kind != HttpFailure::None)
        return transport;
    // Starts afresh, so status stays 0 and a KeyRefused passed in here is later told without an
    // HTTP number.
    FailureCause cause;
    cause.answer = problem;
    return cause;
}

// Only adds to the cause: kind and status stay, so the number can still be shown. Any other kind
// or status comes back unchanged.
FailureCause withKeyRefusal(FailureCause cause) {
    if (cause.kind == HttpFailure::HttpStatus && (cause.status == 401 || cause.status == 403))
        cause.answer = AnswerProblem::KeyRefused;
    return cause;
}

QString httpStatusMeaning(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("Ungültige Anfrage");
    case 401:
        return QStringLiteral("Anmeldung erforderlich");
    case 403:
        return QStringLiteral("Zugriff verweigert");
    case 404:
        return QStringLiteral("Seite nicht gefunden");
    case 408:
        return QStringLiteral("Zeitüberschreitung beim Server");
    case 410:
        return QStringLiteral("Seite nicht mehr vorhanden");
    case 429:
        return QStringLiteral("Zu viele Anfragen");
    case 500:
        return QStringLiteral("Interner Serverfehler");
    case 501:
        return QStringLiteral("Vom Server nicht unterstützt");
    case 502:
        return QStringLiteral("Fehlerhaftes Gateway");
    case 503:
        return QStringLiteral("Dienst nicht verfügbar");
    case 504:
        return QStringLiteral("Gateway-Zeitüberschreitung");
    // Codes without their own text fall back to their class: 418 gives "Anfrage abgelehnt", 507
    // "Serverfehler". Outside 400 to 599 the result is empty, and statusText then leaves out the
    // colon.
    default:
        if (status >= 400 && status < 500)
            return QStringLiteral("Anfrage abgelehnt");
        if (status >= 500 && status < 600)
            return QStringLiteral("Serverfehler");
        return {};
    }
}

// Checks a refused key first, then the transfer failure, then the answer. The first one that
// applies gives the text, so the order decides which reason is told when several are set.
QString failureExplanation(const FailureCause& cause) {
    // Must come before the switch on kind: after withKeyRefusal the kind is still HttpStatus, and
    // a 401 would otherwise read "Anmeldung erforderlich".
    if (cause.answer == AnswerProblem::KeyRefused)
        return cause.status > 0 ? statusText(cause.status, QStringLiteral("API-Schlüssel abgelehnt"))
                                : QStringLiteral("API-Schlüssel abgelehnt");
    switch (cause.kind) {
    // The transfer went through, so the switch on answer below decides.
    case HttpFailure::None:
        break;
    case HttpFailure::Timeout:
        // A waiting time of 0 means none is known, so the text leaves it out.
        return cause.waitedMs > 0 ? QStringLiteral("Zeitüberschreitung (keine Antwort nach %1)")
                                        .arg(secondsText(cause.waitedMs))
                                  : QStringLiteral("Zeitüberschreitung (Server antwortet nicht)");
    case HttpFailure::TooSlow:
        return QStringLiteral("Zeitüberschreitung (Antwort nach %1 noch unvollständig)")
            .arg(secondsText(cause.waitedMs));
    case HttpFailure::HostNotFound:
        return cause.host.isEmpty() ? QStringLiteral("Servername nicht gefunden")
                                    : QStringLiteral("Servername „%1“ nicht gefunden").arg(cause.host);
    case HttpFailure::Refused:
        return QStringLiteral("Verbindung abgelehnt");
    case HttpFailure::Closed:
        return QStringLiteral("Verbindung vom Server getrennt");
    case HttpFailure::HttpStatus:
        return statusText(cause.status, httpStatusMeaning(cause.status));
    case HttpFailure::TooLarge:
        return QStringLiteral("Antwort zu groß");
    case HttpFailure::Tls:
        return QStringLiteral("Sichere Verbindung (TLS) fehlgeschlagen");
    case HttpFailure::Network:
        return QStringLiteral("Kein Netzwerk erreichbar");
    case HttpFailure::Redirect:
    case HttpFailure::Other:
        return cause.detail.isEmpty() ? QStringLiteral("Unbekannter Fehler") : cause.detail;
    case HttpFailure::Cancelled:
        return QStringLiteral("Abgebrochen");
    }
    switch (cause.answer) {
    case AnswerProblem::Unreadable:
        return QStringLiteral("Antwort unlesbar");
    case AnswerProblem::UnknownStatus:
        return QStringLiteral("Seite nennt keinen bekannten Status");
    // KeyRefused has already returned above. Both are listed in place of a default, so that a
    // compiler can warn when a new problem has no text.
    case AnswerProblem::None:
    case AnswerProblem::KeyRefused:
        break;
    }
    // Reached when neither kind nor answer names a problem, as with a default cause.
    return QStringLiteral("Unbekannter Fehler");
}

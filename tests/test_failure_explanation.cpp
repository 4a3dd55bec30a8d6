// SPDX-License-Identifier: MIT
// The German causes of failed readings and the tooltip lines built from them.
#include "core/failure_explanation.h"
#include "core/reading_note.h"

#include <QtTest>

// Turns failure causes and reading records into German text and compares it word for word. The
// explanation rows pass through answerCause(), for keyed sources also withKeyRefusal(), and then
// failureExplanation(). A separate test checks how transportCause() draws a cause from an HTTP
// result. The note rows fill a ReadingRecord and give readingNote() a fixed present time, so the
// clock of the machine plays no part. Each "_data" slot supplies the rows for the slot of the same
// name, and the order and types of its columns must fit what that slot fetches.
class TestFailureExplanation : public QObject {
    Q_OBJECT

private slots:
    void explanation_data();
    void explanation();
    void causeOfAResult();
    void note_data();
    void note();
};

void TestFailureExplanation::explanation_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("waitedMs");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<int>("problem"); // what the reading found wrong with an answer that came
    QTest::addColumn<bool>("keyed");  // a source that takes a key
    QTest::addColumn<QString>("text");
    // The two enums travel through the table as int and are cast back in explanation(). The
    // arguments are streamed in the order in which the columns were added, so a new column needs a
    // change in both places.
    const auto row = [](const char* name, HttpFailure kind, int status, int waited, const QString& detail,
                        AnswerProblem problem, bool keyed, const QString& text) {
        QTest::newRow(name) << int(kind) << status << waited << detail << int(problem) << keyed << text;
    };
    using F = HttpFailure;
    using A = AnswerProblem;
    const QString none;
    // 10000 ms become "10 s". The problem Unreadable is set as well and must not show, because no
    // answer came that could have been read.
    row("time-out", F::Timeout, 0, 10000, none, A::Unreadable, false,
        QString::fromUtf8("Zeitüberschreitung (keine Antwort nach 10 s)"));
    // Waits below a second keep one decimal with a German comma: 300 ms become "0,3 s", not "0 s".
    row("short time-out", F::Timeout, 0, 300, none, A::None, false,
        QString::fromUtf8("Zeitüberschreitung (keine Antwort nach 0,3 s)"));
    // With a wait of 0 there is no duration to name, so the text goes without one.
    row("the socket's own time-out", F::Timeout, 0, 0, none, A::None, false,
        QString::fromUtf8("Zeitüberschreitung (Server antwortet nicht)"));
    // The status is already 200 because the answer had begun. It must not hide the failure, and it
    // does not appear in the text.
    row("trickle past the deadline", F::TooSlow, 200, 24000, none, A::None, false,
        QString::fromUtf8("Zeitüberschreitung (Antwort nach 24 s noch unvollständig)"));
    // The quoted name is the host that explanation() sets for every row.
    row("name not found", F::HostNotFound, 0, 0, none, A::None, false,
        QString::fromUtf8("Servername „name.invalid“ nicht gefunden"));
    row("refused", F::Refused, 0, 0, none, A::Unreadable, true, "Verbindung abgelehnt");
    row("hung up", F::Closed, 0, 0, none, A::None, false, "Verbindung vom Server getrennt");
    row("404", F::HttpStatus, 404, 0, none, A::Unreadable, false, "HTTP 404: Seite nicht gefunden");
    // A key matters only for 401 and 403; at a keyed source a missing page is still reported as a
    // missing page.
    row("404 at a keyed source", F::HttpStatus, 404, 0, none, A::Unreadable, true,
        "HTTP 404: Seite nicht gefunden");
    row("429", F::HttpStatus, 429, 0, none, A::None, false, "HTTP 429: Zu viele Anfragen");
    row("500", F::HttpStatus, 500, 0, none, A::None, false, "HTTP 500: Interner Serverfehler");
    row("502", F::HttpStatus, 502, 0, none, A::None, false, "HTTP 502: Fehlerhaftes Gateway");
    row("503", F::HttpStatus, 503, 0, none, A::None, false,
        QString::fromUtf8("HTTP 503: Dienst nicht verfügbar"));
    row("504", F::HttpStatus, 504, 0, none, A::None, false,
        QString::fromUtf8("HTTP 504: Gateway-Zeitüberschreitung"));
    // Statuses without a text of their own fall back to one for their class: 418 to the 4xx
    // wording, 599 to the 5xx wording. The number is kept in both.
    row("another 4xx", F::HttpStatus, 418, 0, none, A::None, false, "HTTP 418: Anfrage abgelehnt");
    row("another 5xx", F::HttpStatus, 599, 0, none, A::None, false, "HTTP 599: Serverfehler");
    row("401 without a key", F::HttpStatus, 401, 0, none, A::None, false, "HTTP 401: Anmeldung erforderlich");
    // The same status reads differently once the source takes a key: the key was refused, rather
    // than a login being missing.
    row("401 at a keyed source", F::HttpStatus, 401, 0, none, A::Unreadable, true,
        QString::fromUtf8("HTTP 401: API-Schlüssel abgelehnt"));
    row("403 at a keyed source", F::HttpStatus, 403, 0, none, A::Unreadable, true,
        QString::fromUtf8("HTTP 403: API-Schlüssel abgelehnt"));
    row("403 without a key", F::HttpStatus, 403, 0, none, A::None, false, "HTTP 403: Zugriff verweigert");
    row("too large", F::TooLarge, 200, 0, none, A::Unreadable, false, QString::fromUtf8("Antwort zu groß"));
    row("TLS", F::Tls, 0, 0, none, A::None, false, "Sichere Verbindung (TLS) fehlgeschlagen");
    row("no network", F::Network, 0, 0, none, A::None, false, "Kein Netzwerk erreichbar");
    // For this kind the detail is passed on as it stands, and the status 302 is left out.
    row("redirect: the client's words", F::Redirect, 302, 0, "Weiterleitung von https auf http abgelehnt",
        A::None, false, "Weiterleitung von https auf http abgelehnt");
    row("cancelled", F::Cancelled, 0, 0, "Abgebrochen", A::None, false, "Abgebrochen");
    row("other: the client's words", F::Other, 0, 0,
        QString::fromUtf8("Keine gültige http- oder https-Adresse: x"), A::None, false,
        QString::fromUtf8("Keine gültige http- oder https-Adresse: x"));
    // Without a detail there are no words to pass on, so a fixed text keeps the explanation from
    // being empty.
    row("other without words", F::Other, 0, 0, none, A::None, false, "Unbekannter Fehler");
    // The transfer succeeded, so now the problem found in the answer decides the text. The source
    // is keyed, but with status 200 no refusal of the key is reported.
    row("answer came but unreadable", F::None, 200, 0, none, A::Unreadable, true, "Antwort unlesbar");
    row("page names no status", F::None, 200, 0, none, A::UnknownStatus, false,
        "Seite nennt keinen bekannten Status");
}

void TestFailureExplanation::explanation() {
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(int, waitedMs);
    QFETCH(QString, detail);
    QFETCH(int, problem);
    QFETCH(bool, keyed);
    QFETCH(QString, text);
    FailureCause transport;
    transport.kind = HttpFailure(kind);
    transport.status = status;
    transport.waitedMs = waitedMs;
    transport.host = QStringLiteral("name.invalid");
    transport.detail = detail;
    // A failed transfer's cause wins over anything the reading would say about the answer.
    FailureCause cause = answerCause(transport, AnswerProblem(problem));
    // Whether a source takes a key is known only to the caller, so this step is separate and comes
    // after the cause has been settled.
    if (keyed)
        cause = withKeyRefusal(cause);
    QCOMPARE(failureExplanation(cause), text);
}

void TestFailureExplanation::causeOfAResult() {
    HttpResult ok;
    ok.status = 200;
    QCOMPARE(transportCause(ok).kind, HttpFailure::None);

    HttpResult failed;
    failed.status = 503;
    failed.error = QStringLiteral("HTTP-Status 503");
    failed.failure = HttpFailure::HttpStatus;
    // The host in the cause is taken from this address, without scheme and path.
    failed.finalUrl = QUrl(QStringLiteral("https://status.example.org/x"));
    const FailureCause cause = transportCause(failed);
    QCOMPARE(cause.kind, HttpFailure::HttpStatus);
    QCOMPARE(cause.status, 503);
    QCOMPARE(cause.host, QStringLiteral("status.example.org"));
    QCOMPARE(cause.detail, QStringLiteral("HTTP-Status 503"));

    // An error without a kind is still a failure, told in the client's words.
    HttpResult unnamed;
    // The failure kind is left at its default here; only the error text marks the result as
    // failed.
    unnamed.error = QStringLiteral("Schreiben fehlgeschlagen");
    QCOMPARE(failureExplanation(transportCause(unnamed)), QStringLiteral("Schreiben fehlgeschlagen"));
}

void TestFailureExplanation::note_data() {
    QTest::addColumn<QString>("good");    // "yyyy-MM-dd HH:mm", empty: none
    QTest::addColumn<QString>("failure"); // likewise
    QTest::addColumn<QString>("running"); // likewise
    QTest::addColumn<QString>("note");
    // Has to match the cause that note() puts into the record, letter for letter.
    const QString cause = QString::fromUtf8("Zeitüberschreitung (keine Antwort nach 10 s)");
    QTest::newRow("nothing yet") << ""
                                 << ""
                                 << ""
                                 << "Stand: noch keine Daten";
    QTest::newRow("first refresh running") << ""
                                           << ""
                                           << "2026-12-21 11:52"
                                           << "Stand: noch keine Daten\nWird aktualisiert seit 11:52";
    QTest::newRow("good reading") << "2026-12-21 11:40"
                                  << ""
                                  << ""
                                  << "Stand: 11:40";
    // The time of the last good reading stays in the first line after a failure; the failed
    // attempt adds a second line and does not replace it.
    QTest::newRow("failed after a good one")
        << "2026-12-21 11:40"
        << "2026-12-21 11:50"
        << "" << QString::fromUtf8("Stand: 11:40\nLetzter Versuch 11:50 fehlgeschlagen: ") + cause;
    QTest::newRow("failed, refreshing again")
        << "2026-12-21 11:40"
        << "2026-12-21 11:50"
        << "2026-12-21 11:52"
        << QString::fromUtf8("Stand: 11:40\nLetzter Versuch 11:50 fehlgeschlagen: ") + cause +
               "\nWird aktualisiert seit 11:52";
    QTest::newRow("never a good one")
        << ""
        << "2026-12-21 11:50"
        << ""
        << "Stand: noch keine Daten\nLetzter Versuch 11:50 fehlgeschlagen: " + cause;
    // The good reading is from the day before the fixed present, so it carries its date, "20.12.
    // 23:58". The failure at 00:08 is of the same day and shows the time alone.
    QTest::newRow("good one of yesterday")
        << "2026-12-20 23:58"
        << "2026-12-21 00:08"
        << ""
        << "Stand: 20.12. 23:58\nLetzter Versuch 00:08 fehlgeschlagen: " + cause;
}

void TestFailureExplanation::note() {
    QFETCH(QString, good);
    QFETCH(QString, failure);
    QFETCH(QString, running);
    QFETCH(QString, note);
    // Empty text stands for "has not happened" and becomes nullopt, not an invalid date that would
    // count as present.
    const auto at = [](const QString& text) -> std::optional<QDateTime> {
        if (text.isEmpty())
            return std::nullopt;
        return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    ReadingRecord record;
    record.lastGood = at(good);
    record.lastFailure = at(failure);
    // A cause is filled in only along with a failure, so rows without one have an empty cause.
    if (record.lastFailure)
        record.failureCause = QString::fromUtf8("Zeitüberschreitung (keine Antwort nach 10 s)");
    record.runningSince = at(running);
    // The present is fixed at noon on 21 December. The text is not empty, so the optional holds a
    // value and may be dereferenced.
    QCOMPARE(readingNote(record, *at(QStringLiteral("2026-12-21 12:00"))), note);
}

QTEST_GUILESS_MAIN(TestFailureExplanation)
#include "test_failure_explanation.moc"

// SPDX-License-Identifier: MIT
#pragma once

#include "core/http_client.h"

#include <QString>

// Why a live reading failed, in the words its tooltip uses. No network.

// What was wrong with an answer that did arrive.
enum class AnswerProblem {
    None,
    Unreadable,    // not in the shape the reading needs
    KeyRefused,    // the source turned the key down
    UnknownStatus, // a status page that names none of the known states
};

struct FailureCause {
    HttpFailure kind = HttpFailure::None; // None: the transfer went through, answer tells the rest
    int status = 0;
    int waitedMs = 0;
    QString host;
    QString detail; // the client's own text, told for redirects and other failures
    AnswerProblem answer = AnswerProblem::None;
};

// The cause of a failed transfer; kind None when the result is a success.
FailureCause transportCause(const HttpResult& result);
// The transfer's cause when it failed, else the problem of the answer.
FailureCause answerCause(const FailureCause& transport, AnswerProblem problem);
// A source that takes a key turns it down with 401 or 403.
FailureCause withKeyRefusal(FailureCause cause);

// The German meaning of an HTTP error status ("Dienst nicht verfügbar"); empty for unknown ones.
QString httpStatusMeaning(int status);
// The cause as a short German phrase: "Zeitüberschreitung (keine Antwort nach 10 s)",
// "HTTP 503: Dienst nicht verfügbar", "Antwort unlesbar", ...
QString failureExplanation(const FailureCause& cause);

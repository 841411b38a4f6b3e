#pragma once

// What the user is told of a failed call of the backend: one sentence in the
// user's language for each kind of failure, never the backend's or the
// network's own words (those go to the log). Screens keep their own frame
// around it ("Error: ", "Failed to send: ").

#include "backend_errors.h"

#include <QString>

#include <exception>
#include <optional>

namespace kestrin {

enum class FailureKind {
    NoAnswer,     // nothing came back: no connection, a time-out, a dropped connection
    SignedOut,    // the session is over (expired, refused, signed out elsewhere)
    Refused,      // the backend's rights do not allow it
    Conflict,     // it clashes with what is stored (a key, a change made meanwhile)
    Gone,         // what it is about is not there, or not within the user's reach any more
    ServerFailed, // the server failed, or answered something that is not an answer
    NotAccepted,  // any other refusal of the request
};

FailureKind failureKindOf(const BackendException &error);
QString failureSentence(FailureKind kind);

// The sentence for a failure of the backend, its technical text written to
// the log.
QString failureText(const BackendException &error);
// The same for any error; none for one that is not a failure of the backend,
// and for a refusal of the sign-in service, whose own words are the user's.
std::optional<QString> failureSentenceOf(const std::exception_ptr &error);

} // namespace kestrin

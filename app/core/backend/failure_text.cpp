/*
 * Maps a backend failure to a kind, and the kind to a translated sentence. failureText joins the
 * two steps and logs the technical text; failureSentenceOf does the same for an error of unknown
 * type and answers none where the error's own words stay. A static initialiser at the end
 * registers failureSentenceOf through setUserErrorWording, so no start-up code has to call it.
 */
#include "failure_text.h"

#include "core/logging.h"
#include "state/async_value.h"

#include <QCoreApplication>

#include <typeinfo>

namespace kestrin {

// The first match wins, so the order of the tests decides when status and code point to different
// kinds. A 403 with code "session_not_found" is SignedOut, not Refused, and a 500 with code
// "42501" is Refused, not ServerFailed.
FailureKind failureKindOf(const BackendException &error) {
    const int status = error.status();
    const QString &code = error.code();
    if (status == 0)
        return FailureKind::NoAnswer;
    if (status == 401 || code == QLatin1String("PGRST301") || code == QLatin1String("PGRST303") ||
        code == QLatin1String("session_missing") || code == QLatin1String("session_not_found") ||
        code == QLatin1String("refresh_token_not_found") || code == QLatin1String("bad_jwt"))
        return FailureKind::SignedOut;
    if (status == 403 || code == QLatin1String("42501"))
        return FailureKind::Refused;
    if (status >= 500 || code == QLatin1String("57014") || code == QLatin1String("invalid_response"))
        return FailureKind::ServerFailed;
    // Must stay ahead of the 2xx test below: NothingChangedError carries status 200 and would
    // otherwise read as ServerFailed.
    if (code == QLatin1String("nothing_changed") || code == QLatin1String("PGRST116") || code == QLatin1String("P0002"))
        return FailureKind::Gone;
    // SQLSTATEs beginning with 23 are integrity violations, such as 23505 for a duplicate key.
    if (status == 409 || code.startsWith(QLatin1String("23")) || code == QLatin1String("40001"))
        return FailureKind::Conflict;
    if (status >= 200 && status < 300) // an answer that is not what was asked for (a portal's page)
        return FailureKind::ServerFailed;
    return FailureKind::NotAccepted;
}

QString failureSentence(FailureKind kind) {
    const char *text = nullptr;
    switch (kind) {
    case FailureKind::NoAnswer:
        text = QT_TRANSLATE_NOOP("Failure", "The server could not be reached. Try again when the connection is back.");
        break;
    case FailureKind::SignedOut:
        text = QT_TRANSLATE_NOOP("Failure", "You were signed out. Sign in again to go on.");
        break;
    case FailureKind::Refused:
        text = QT_TRANSLATE_NOOP("Failure", "You do not have permission to do this.");
        break;
    case FailureKind::Conflict:
        text = QT_TRANSLATE_NOOP("Failure", "This clashes with what is already stored, so it was not saved.");
        break;
    case FailureKind::Gone:
        text = QT_TRANSLATE_NOOP("Failure",
                                 "It could not be found: it may have been removed, or you may no longer have access to it.");
        break;
    case FailureKind::ServerFailed:
        text = QT_TRANSLATE_NOOP("Failure", "The server could not finish this. Try again later.");
        break;
    case FailureKind::NotAccepted:
        text = QT_TRANSLATE_NOOP("Failure", "The server did not accept this.");
        break;
    }
    // The literals above are merely marked for translation; the lookup happens here, at the time
    // of the call, and needs the same "Failure" context.
    return QCoreApplication::translate("Failure", text);
}

QString failureText(const BackendException &error) {
    qCInfo(lcBackend).noquote() << "Failed:" << error.message() << "(status" << error.status() << "code" << error.code() << ")";
    return failureSentence(failureKindOf(error));
}

std::optional<QString> failureSentenceOf(const std::exception_ptr &error) {
    if (!error)
        return std::nullopt;
    // Rethrowing is how the type behind an exception_ptr is found. AuthException has to be caught
    // before its base BackendException, or the sign-in service's own words would be lost.
    try {
        std::rethrow_exception(error);
    } catch (const AuthException &e) {
        // The sign-in service's refusals are written for the user ("Invalid
        // login credentials", "Password should be at least 6 characters"):
        // they keep their words; its other failures are worded here.
        const FailureKind kind = failureKindOf(e);
        // A 400 with a message and no session code keeps its words; a 401, a 4xx without a
        // message, a 5xx and a missing answer (status 0) get a sentence.
        if (e.status() >= 400 && e.status() < 500 && kind != FailureKind::SignedOut && !e.message().isEmpty())
            return std::nullopt;
        return failureText(e);
    } catch (const BackendException &e) {
        return failureText(e);
    } catch (const std::exception &e) {
        // The app's own failures keep their words; one without any is
        // still told, never shown as an empty line.
        qCInfo(lcBackend).noquote() << "Failed here:" << typeid(e).name() << e.what();
        if (*e.what() == '\0')
            return QCoreApplication::translate(
                "Failure", "Something went wrong on this computer, so this could not be shown or done. Try again.");
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

namespace {
// Every text of an error the user sees goes through the sentences above.
const bool installed = (setUserErrorWording(&failureSentenceOf), true);
} // namespace

} // namespace kestrin

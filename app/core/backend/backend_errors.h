#pragma once

// Errors of the backend client. Every failure of a backend call is one of
// these; callers tell "try again later" (NetworkException, or any error whose
// isTransient() holds) from "the backend refused" (the others).

#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace kestrin {

class BackendException : public std::runtime_error {
public:
    BackendException(QString message, QString code = {}, int status = 0,
                     nlohmann::ordered_json details = nullptr)
        : std::runtime_error(message.toStdString()), m_message(std::move(message)), m_code(std::move(code)),
          m_status(status), m_details(std::move(details)) {}

    const QString &message() const { return m_message; }
    // The backend's error code (a SQLSTATE, a PGRST code or an auth error code); may be empty.
    const QString &code() const { return m_code; }
    // The HTTP status, 0 when no answer arrived.
    int status() const { return m_status; }
    // The error body as the backend sent it (null when there was none).
    const nlohmann::ordered_json &details() const { return m_details; }
    // No answer, a timeout or a server failure (5xx): the same call may succeed later.
    bool isTransient() const { return m_status == 0 || m_status >= 500; }

private:
    QString m_message;
    QString m_code;
    int m_status;
    nlohmann::ordered_json m_details;
};

// The server could not be reached, the request timed out, or the server
// answered with a 5xx status (REST and sign-in service).
class NetworkException : public BackendException {
public:
    using BackendException::BackendException;
    bool isTimeout() const { return m_timeout; }
    void setTimeout(bool on) { m_timeout = on; }

private:
    bool m_timeout = false;
};

// A refusal of the REST interface: message, code, details and hint from its error body.
class PostgrestException : public BackendException {
public:
    PostgrestException(QString message, QString code, int status, QString detailsText = {}, QString hint = {},
                       nlohmann::ordered_json body = nullptr)
        : BackendException(std::move(message), std::move(code), status, std::move(body)),
          m_detailsText(std::move(detailsText)), m_hint(std::move(hint)) {}
    const QString &detailsText() const { return m_detailsText; }
    const QString &hint() const { return m_hint; }

private:
    QString m_detailsText;
    QString m_hint;
};

// A refusal of the sign-in service, or a call that needs a session without one
// (code "session_missing").
class AuthException : public BackendException {
public:
    using BackendException::BackendException;
};

// An edge function answered with a non-2xx status (details: its parsed body),
// or the gateway failed in front of it (isRelayError).
class FunctionException : public BackendException {
public:
    FunctionException(QString message, int status, nlohmann::ordered_json details, bool relayError = false)
        : BackendException(std::move(message), {}, status, std::move(details)), m_relay(relayError) {}
    bool isRelayError() const { return m_relay; }

private:
    bool m_relay;
};

// A write that had to change a row changed none: the row is gone, or the
// backend's rights left it as it was (it answers no error for that).
class NothingChangedError : public BackendException {
public:
    NothingChangedError() : BackendException(QStringLiteral("The write changed no row"), QStringLiteral("nothing_changed"), 200) {}
};

} // namespace kestrin

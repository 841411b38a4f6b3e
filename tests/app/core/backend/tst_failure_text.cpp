// What the user is told of a failed call of the backend: one sentence for
// each kind of failure, in the user's language, never the backend's or the
// network's own words; other errors keep their own text.
#include "core/backend/failure_text.h"

#include "state/async_value.h"

#include <QCoreApplication>
#include <QFloat16>
#include <QTest>
#include <QTranslator>

using namespace kestrin;

// Turns short descriptions of a failure into real exceptions and follows them through two steps:
// failureKindOf sorts a BackendException into a FailureKind, and failureSentence or userErrorText
// gives the words for it. The tests of kinds and of texts share failureOf as their source of
// exceptions, so both see the same thrown types. The translation test changes the translators of
// the whole application, so it takes its own out again before it ends. The declaration below lets
// a FailureKind be a column of a test's data table.
Q_DECLARE_METATYPE(FailureKind)

namespace {

// Throws and catches on the spot, so that the returned pointer holds the exception with its full
// type and can be thrown again later. The status and code reach the network, rest and auth
// exceptions; the other two are built without them.
std::exception_ptr failureOf(const QString &type, int status, const QString &code) {
    try {
        if (type == QLatin1String("network"))
            throw NetworkException(QStringLiteral("Connection refused"), code, status);
        if (type == QLatin1String("rest"))
            throw PostgrestException(QStringLiteral("new row violates row-level security policy for table \"classes\""),
                                     code, status);
        if (type == QLatin1String("auth"))
            throw AuthException(QStringLiteral("JWT expired"), code, status);
        if (type == QLatin1String("nothing"))
            throw NothingChangedError();
        // Any type not named above ends here; the tests use "plain" for an error that is not a
        // BackendException.
        throw std::runtime_error("a plain error");
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

class TestFailureText : public QObject {
    Q_OBJECT

private slots:
    void eachFailureHasItsKind_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<FailureKind>("kind");
        QTest::newRow("no answer") << "network" << 0 << "" << FailureKind::NoAnswer;
        QTest::newRow("a server failure") << "network" << 503 << "PGRST000" << FailureKind::ServerFailed;
        QTest::newRow("a gateway's failure") << "network" << 502 << "502" << FailureKind::ServerFailed;
        QTest::newRow("a statement cancelled") << "rest" << 500 << "57014" << FailureKind::ServerFailed;
        // The status is a success here, so the code has to decide: invalid_response with 200 still
        // counts as a failure of the server.
        QTest::newRow("a page where rows were expected") << "rest" << 200 << "invalid_response" << FailureKind::ServerFailed;
        QTest::newRow("row security") << "rest" << 403 << "42501" << FailureKind::Refused;
        // The same code as the row before, but 401 instead of 403: the status turns a refusal into
        // a lost sign-in.
        QTest::newRow("row security, signed out") << "rest" << 401 << "42501" << FailureKind::SignedOut;
        QTest::newRow("an expired token") << "rest" << 401 << "PGRST303" << FailureKind::SignedOut;
        // 403 does not mean Refused by itself; from the sign-in service with this code it means
        // that the session is over.
        QTest::newRow("a session ended") << "auth" << 403 << "session_not_found" << FailureKind::SignedOut;
        QTest::newRow("a unique key") << "rest" << 409 << "23505" << FailureKind::Conflict;
        QTest::newRow("a key to a row gone") << "rest" << 409 << "23503" << FailureKind::Conflict;
        QTest::newRow("a row expected, none") << "rest" << 406 << "PGRST116" << FailureKind::Gone;
        // The 200 and the empty code only fill the columns, since failureOf builds
        // NothingChangedError without them.
        QTest::newRow("a write that changed nothing") << "nothing" << 200 << "" << FailureKind::Gone;
        QTest::newRow("a bad request") << "rest" << 400 << "22P02" << FailureKind::NotAccepted;
        QTest::newRow("an unknown function") << "rest" << 404 << "PGRST202" << FailureKind::NotAccepted;
    }
    void eachFailureHasItsKind() {
        QFETCH(QString, type);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(FailureKind, kind);
        try {
            // The handler takes the base class, so a failure type that did not derive from
            // BackendException would escape it and the row would not pass.
            std::rethrow_exception(failureOf(type, status, code));
        } catch (const BackendException &e) {
            QCOMPARE(failureKindOf(e), kind);
        }
    }

    // The user's text of an error: a backend failure's sentence (never its
    // own words), any other error's own text.
    void theUserReadsASentence() {
        QCOMPARE(userErrorText(failureOf(QStringLiteral("network"), 0, QString())),
                 QStringLiteral("The server could not be reached. Try again when the connection is back."));
        const QString refused = userErrorText(failureOf(QStringLiteral("rest"), 403, QStringLiteral("42501")));
        QCOMPARE(refused, QStringLiteral("You do not have permission to do this."));
        // The exception was built with a message that says "row-level security", so this would
        // catch the backend's wording leaking into the sentence.
        QVERIFY(!refused.contains(QStringLiteral("row-level")));
        QCOMPARE(userErrorText(failureOf(QStringLiteral("auth"), 401, QStringLiteral("bad_jwt"))),
                 QStringLiteral("You were signed out. Sign in again to go on."));
        QCOMPARE(userErrorText(failureOf(QStringLiteral("plain"), 0, QString())), QStringLiteral("a plain error"));
        // An error with no words of its own is never an empty line.
        QCOMPARE(userErrorText(std::make_exception_ptr(std::runtime_error(""))),
                 QStringLiteral("Something went wrong on this computer, so this could not be shown or done. Try again."));
        // The log keeps the technical text.
        QCOMPARE(errorMessage(failureOf(QStringLiteral("network"), 0, QString())), QStringLiteral("Connection refused"));
    }

    // Every kind has its sentence in Afrikaans too.
    void everySentenceIsTranslated() {
        QTranslator af;
        QVERIFY(af.load(QStringLiteral(":/i18n/kestrin_af.qm")));
        QCoreApplication::installTranslator(&af);
        for (FailureKind kind : {FailureKind::NoAnswer, FailureKind::SignedOut, FailureKind::Refused, FailureKind::Conflict,
                                 FailureKind::Gone, FailureKind::ServerFailed, FailureKind::NotAccepted}) {
            const QString text = failureSentence(kind);
            // Reads the same sentence without the translator, then puts it back for the next kind.
            // If it stayed out, the following kinds would compare English with English.
            QCoreApplication::removeTranslator(&af);
            const QString english = failureSentence(kind);
            QCoreApplication::installTranslator(&af);
            // Qt gives the source text when a translation is missing, so two equal texts mean that
            // this kind has none.
            QVERIFY2(text != english, qPrintable(english));
        }
        QCoreApplication::removeTranslator(&af);
        QCOMPARE(failureSentence(FailureKind::NoAnswer),
                 QStringLiteral("The server could not be reached. Try again when the connection is back."));
    }
};

QTEST_GUILESS_MAIN(TestFailureText)
#include "tst_failure_text.moc"

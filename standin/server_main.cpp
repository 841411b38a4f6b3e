// kestrin_standin_server: the local stand-in backend as a program.
//   kestrin_standin_server [--port N] [--demo] [--db FILE] [--jwt-secret S] [--demo-password P]
//                          [--no-rate-limit] [--without-migration]
#include "standin_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Exit codes tell a caller what went wrong: 2 for an unusable port, 1 when the store cannot be set
// up or the port cannot be bound. Otherwise the event loop runs and its code is returned. The
// server is created after app and so destroyed before it.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kestrin_standin_server");

    QCommandLineParser parser;
    parser.setApplicationDescription("Local stand-in of the Kestrin Staff backend (development and tests).");
    parser.addHelpOption();
    QCommandLineOption portOpt("port", "Port on 127.0.0.1 (0: any free port).", "N", "54321");
    QCommandLineOption demoOpt("demo", "Load the demo school.");
    QCommandLineOption dbOpt("db", "Keep the data in this SQLite file (default: in memory).", "FILE");
    QCommandLineOption secretOpt("jwt-secret", "Secret that signs access tokens (default: "
                                               "KESTRIN_STANDIN_JWT_SECRET, else random per start).", "S");
    QCommandLineOption passwordOpt("demo-password", "Password of the demo accounts (default: "
                                                    "KESTRIN_STANDIN_DEMO_PASSWORD, else the built-in demo one).", "P");
    QCommandLineOption noRateLimitOpt("no-rate-limit", "Do not limit sign-in, sign-up and recovery attempts.");
    QCommandLineOption noMigrationOpt("without-migration",
                                      "Serve only what a school's backend has without the project's optional "
                                      "migration: its procedures answer 404 PGRST202.");
    parser.addOptions({portOpt, demoOpt, dbOpt, secretOpt, passwordOpt, noRateLimitOpt, noMigrationOpt});
    // process() ends the program by itself for --help and for an unknown option, so the code below
    // sees just a well-formed command line.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    const uint port = parser.value(portOpt).toUInt(&ok);
    // toUInt reports failure for text such as abc or -1. The upper bound matters because start()
    // is given a quint16: without it, 65536 would be cut to 0, which means any free port.
    if (!ok || port > 65535) {
        err << "invalid port: " << parser.value(portOpt) << Qt::endl;
        return 2;
    }

    std::unique_ptr<kestrin::standin::StandinServer> server;
    try {
        server = std::make_unique<kestrin::standin::StandinServer>(parser.value(dbOpt));
        // The secret and the demo password are passed on just when given, so an absent option does
        // not replace the server's own default with an empty string.
        if (parser.isSet(secretOpt)) server->setJwtSecret(parser.value(secretOpt).toUtf8());
        if (parser.isSet(passwordOpt)) server->setDemoPassword(parser.value(passwordOpt));
        // As the hosted sign-in service: repeated sign-ins, sign-ups and
        // recoveries from one address or for one e-mail are refused for a while.
        kestrin::standin::AuthRateLimits limits;
        limits.enabled = !parser.isSet(noRateLimitOpt);
        server->setAuthRateLimits(limits);
        server->setMigrationInstalled(!parser.isSet(noMigrationOpt));
        // Seeding comes last, once the password, the limits and the migration switch are set, so
        // it runs against the final settings.
        if (parser.isSet(demoOpt)) server->seedDemo();
    } catch (const kestrin::standin::SqlError &e) {
        err << "cannot set up the store: " << e.what() << Qt::endl;
        return 1;
    } catch (const kestrin::standin::StandinError &e) {
        err << "cannot set up the store: " << e.message << Qt::endl;
        return 1;
    }
    // Listening starts after the setup, so no request can arrive at a half-configured server.
    if (!server->start(quint16(port))) {
        err << "cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    // baseUrl() is read after start(), because with --port 0 the system picks the number at that
    // point.
    out << "Kestrin stand-in backend on " << server->baseUrl().toString() << Qt::endl;
    out << "  publishable key: " << server->publishableKey() << Qt::endl;
    if (!server->migrationInstalled())
        out << "  without the optional migration (record_payment, create_message_thread, "
               "replace_sibling_discount_rules answer 404)" << Qt::endl;
    if (parser.isSet(demoOpt)) {
        // Asked of the server, not the parser, so that the line is also right when --demo-password
        // was not given.
        out << "  demo accounts (password: " << server->demoPassword() << "):" << Qt::endl;
        for (const auto &a : server->demoAccounts())
            out << "    " << a.email << "  (" << (a.role == "none" ? QString("no school role yet") : a.role) << ")"
                << Qt::endl;
    }
    return app.exec();
}

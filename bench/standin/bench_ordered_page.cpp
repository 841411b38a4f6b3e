// What an ordered page of invoice lines with their embeds costs the stand-in
// on a school of 10,000 lines, against the same page without embeds in the
// same run (a limited read of columns only, which the stand-in has always
// answered from the page's rows).
//
//   build/bin/bench_ordered_page [samples=15]
//
// Every comparison runs both sides in turns (the side that goes first
// alternates), several samples each, and prints min and median of each side
// with the ratio (ours / baseline) last; the first page and a page deep in
// the history are measured.

#include "standin_server.h"

#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cstdio>
#include <functional>

using namespace kestrin;
using namespace kestrin::bench;

namespace {

int g_samples = 15;

class Http {
public:
    explicit Http(standin::StandinServer &server) : m_server(server) {
        m_token = QByteArray::fromStdString(
            server.sessionFor(QString::fromLatin1(standin::StandinServer::kDemoOwnerId))["access_token"].get<std::string>());
    }
    // GET of a REST path; answers the status.
    int get(const QString &pathAndQuery) {
        QNetworkRequest request(QUrl(m_server.baseUrl().toString() + pathAndQuery));
        request.setRawHeader("apikey", m_server.publishableKey().toUtf8());
        request.setRawHeader("Authorization", "Bearer " + m_token);
        QNetworkReply *reply = m_manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->readAll();
        reply->deleteLater();
        return status;
    }

private:
    standin::StandinServer &m_server;
    QNetworkAccessManager m_manager;
    QByteArray m_token;
};

void compare(const char *what, const std::function<void()> &ours, const std::function<void()> &base) {
    compareInTurns(g_samples, what, ours, base);
}

// 100 fees and 100 more children of the demo school: 10,000 more lines, each a second apart.
void addLines(standin::Store &store) {
    const QString school = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
    const QString lions = QString::fromLatin1(standin::StandinServer::kDemoSecondClassId);
    store.begin();
    store.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
               "INSERT INTO fees (school_id, name, due_date) SELECT ?, 'Fee ' || i, '2026-01-07' FROM n",
               {school});
    store.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
               "INSERT INTO children (school_id, class_id, first_name, last_name, date_of_birth) "
               "SELECT ?, ?, 'Child ' || i, 'Paged', '2022-02-02' FROM n",
               {school, lions});
    store.exec("INSERT INTO fee_assignments (fee_id, child_id, base_amount, final_amount, created_at) "
               "SELECT f.id, c.id, 100, 100, strftime('%Y-%m-%dT%H:%M:%S+00:00', '2026-01-01', "
               "'+' || (f.rowid * 1000 + c.rowid) || ' seconds') "
               "FROM fees f CROSS JOIN children c WHERE f.name LIKE 'Fee %' AND c.last_name = 'Paged'");
    store.commit();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1)
        g_samples = std::max(3, std::atoi(argv[1]));
    standin::StandinServer server;
    server.seedDemo();
    addLines(server.store());
    if (!server.start()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    Http http(server);
    const QString embeds = QStringLiteral(
        "/rest/v1/fee_assignments?select=id,fee_id,child_id,final_amount,status,created_at,"
        "fees(name,due_date),children(first_name,last_name,family_id)&order=created_at.desc,id.desc&limit=50");
    const QString plain = QStringLiteral(
        "/rest/v1/fee_assignments?select=id,fee_id,child_id,final_amount,status,created_at"
        "&order=created_at.desc,id.desc&limit=50");
    for (const QString &offset : {QStringLiteral("0"), QStringLiteral("9000")}) {
        const QString label = QStringLiteral("page of 50 with embeds, offset %1").arg(offset);
        const QString withEmbeds = embeds + QStringLiteral("&offset=") + offset;
        const QString without = plain + QStringLiteral("&offset=") + offset;
        if (http.get(withEmbeds) != 200 || http.get(without) != 200) {
            std::fprintf(stderr, "the stand-in refused a page\n");
            return 1;
        }
        compare(label.toUtf8().constData(), [&] { http.get(withEmbeds); }, [&] { http.get(without); });
    }
    return 0;
}

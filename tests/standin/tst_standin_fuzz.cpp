// Thousands of random requests and websocket frames against a running
// stand-in, from a fixed seed: every request gets an HTTP answer, the
// server stays up, and ordinary requests work afterwards. Two grammars aim
// at the server's budgets: embeds nested up to the limit, and sockets
// flooding the server with channel joins.
#include "raw_http.h"
#include "standin_client.h"

#include "auth/jwt.h"
#include "test_waits.h"

#include <QElapsedTimer>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QWebSocket>
#include <QFloat16>
#include <QTest>

using namespace kestrin::standin;
using namespace kestrin::standin::testing;

namespace {

// Fixed, so that a failure repeats; KESTRIN_FUZZ_SEED tries others.
quint32 seed() {
    // An unset, empty, negative or non-numeric value fails the conversion and leaves the fixed
    // seed in use.
    bool ok = false;
    const quint32 s = qEnvironmentVariable("KESTRIN_FUZZ_SEED").toUInt(&ok);
    return ok ? s : 20261214u;
}
constexpr int kRequests = 5000;
constexpr int kFrames = 3000;

// Every random choice draws from the one generator, so the sequence of draws fixes the whole
// input. Adding, removing or moving a single draw changes all that come after it under the same
// seed.
class Fuzz {
public:
    explicit Fuzz(quint32 seed) : m_gen(seed) {}

    // The upper bound is exclusive: below(5) gives 0 to 4. Callers that want a length up to and
    // including n therefore pass n + 1.
    int below(int n) { return int(m_gen.bounded(quint32(n))); }
    // The draw lies between 0 and 99, so 0 is never true and 100 always is. A number is used up
    // either way.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty. The result refers into the list, so the list has to outlive it;
    // an entry listed twice is drawn twice as often.
    template <typename T>
    const T &pick(const QList<T> &list) { return list[below(int(list.size()))]; }

    QByteArray bytes(int maxLength) {
        // Lengths run from 0 to maxLength inclusive. The buffer starts uninitialized, so the loop
        // below has to write each byte; NUL, CR and LF can all occur.
        QByteArray b(below(maxLength + 1), Qt::Uninitialized);
        for (char &c : b) c = char(below(256));
        return b;
    }
    QByteArray word() {
        // Names and operators are mixed with edge values: 9223372036854775808 is one more than a
        // signed 64-bit integer holds, and 1e999 is beyond a double. Entries must stay valid UTF-8
        // without NUL bytes, because value() puts them into JSON and dump() throws on invalid
        // UTF-8.
        static const QList<QByteArray> words = {
            "id", "name", "school_id", "class_id", "first_name", "children", "classes", "schools", "user_roles",
            "daily_logs", "sleep_entries", "photos", "messages", "eq", "neq", "gt", "lte", "like", "ilike", "in",
            "is", "null", "true", "not", "or", "and", "cs", "cd", "ov", "fts", "any", "all", "asc", "desc",
            "nullsfirst", "inner", "left", "*", "", "0", "-1", "1e999", "9223372036854775808", "2025-03-04T10:00:00+02:00",
            "5c4f2a10-0000-4000-8000-000000000001", "\xc3\xa9t\xc3\xa9", "%", "%00", "%ZZ", "'", "\"", "\\", ";",
            "--", "/*", "DROP TABLE x"};
        return pick(words);
    }
    // Text in the shape of the query grammar, often not quite right.
    QByteArray grammar(int depth = 0) {
        // Brackets and quotes are drawn one by one, so they balance only by chance.
        static const QList<QByteArray> glue = {"(", ")", ",", ".", "->", "->>", "::", "!", ":", "{", "}", "\"", "...",
                                              "or(", "and(", "not.", "eq.", "in.(", "is.null", "()", " ", "+"};
        QByteArray out;
        const int parts = 1 + below(8);
        for (int i = 0; i < parts; ++i) {
            out += chance(55) ? word() : pick(glue);
            // The depth check ends the recursion after three nested groups. With 4.5 parts on
            // average and a one in ten chance each, a level opens about 0.45 groups, so texts stay
            // short. These brackets do balance, unlike those from the glue.
            if (depth < 3 && chance(10)) out += "(" + grammar(depth + 1) + ")";
        }
        return out;
    }
    QByteArray encodeMaybe(const QByteArray &text) {
        // Each byte is read as a Latin-1 character and then encoded as UTF-8, so a byte from 0x80
        // up becomes two escapes: 0xC3 turns into %C3%83.
        if (chance(50)) return QUrl::toPercentEncoding(QString::fromLatin1(text));
        QByteArray out = text;
        // The other half stays raw, so that "%ZZ" and "%00" arrive as they stand. Only what would
        // damage the request line is changed: a space would end the target, a line break the line,
        // and '#' would start a fragment.
        out.replace(' ', "%20").replace('#', "%23").replace('\r', "").replace('\n', "");
        return out;
    }
    QByteArray path() {
        static const QList<QByteArray> bases = {
            "/rest/v1/", "/rest/v1/rpc/", "/auth/v1/", "/functions/v1/", "/realtime/v1/", "/", "/storage/v1/object/"};
        static const QList<QByteArray> known = {
            "/rest/v1/children", "/rest/v1/classes", "/rest/v1/schools", "/rest/v1/user_roles", "/rest/v1/daily_logs",
            "/rest/v1/sleep_entries", "/rest/v1/rpc/redeem_staff_invite_code", "/rest/v1/rpc/echo",
            "/auth/v1/token?grant_type=password", "/auth/v1/token?grant_type=refresh_token",
            "/auth/v1/token?grant_type=pkce", "/auth/v1/user", "/auth/v1/logout", "/auth/v1/signup",
            "/auth/v1/recover", "/functions/v1/photos", "/functions/v1/photos/object/photos/x.jpg",
            "/realtime/v1/websocket"};
        QByteArray p = chance(70) ? pick(known) : pick(bases) + encodeMaybe(chance(50) ? word() : bytes(12));
        // Some known paths already carry a query, so the extra segment can land in a parameter's
        // value instead of the path.
        if (chance(10)) p += "/" + encodeMaybe(word());
        return p;
    }
    QByteArray query() {
        static const QList<QByteArray> keys = {"select", "or", "and", "not.or", "order", "limit", "offset", "columns",
                                               "on_conflict", "id", "name", "first_name", "children.order",
                                               "children.limit", "classes.or", "apikey", "grant_type", "scope"};
        QByteArray q;
        // Zero to four parameters, with repeated keys possible. Neither words nor glue hold '&' or
        // '=', so each pair stays one parameter even when it is sent raw.
        const int n = below(5);
        for (int i = 0; i < n; ++i) {
            if (!q.isEmpty()) q += '&';
            q += encodeMaybe(chance(85) ? pick(keys) : word()) + '=' + encodeMaybe(grammar());
        }
        return q;
    }
    nlohmann::ordered_json value(int depth = 0) {
        // Cases 0 to 4 are scalars, 5 is an array, and 6 and 7 are objects. From depth 5 only
        // scalars are drawn, so at most five containers nest and the recursion ends.
        switch (below(depth > 4 ? 5 : 8)) {
        case 0: return nullptr;
        case 1: return chance(50);
        // The cast reinterprets all 64 bits, so negative numbers and values near both ends of the
        // range occur.
        case 2: return qint64(m_gen.generate64());
        // Dividing by 7 gives mostly fractions with no exact binary form, from 0 up to about
        // 14285.57.
        case 3: return double(below(100000)) / 7.0;
        case 4: return std::string(word().constData());
        case 5: {
            auto a = nlohmann::ordered_json::array();
            // The count is drawn once, when the loop starts, and gives zero to three elements.
            for (int i = below(4); i > 0; --i) a.push_back(value(depth + 1));
            return a;
        }
        default: {
            static const QList<QByteArray> fields = {
                "id", "name", "school_id", "class_id", "first_name", "last_name", "email", "password", "refresh_token",
                "action", "user_token", "file_base64", "file_ext", "child_ids", "p_code", "code", "data",
                "sleep_start", "is_active", "role", "settings", "auth_code", "code_verifier", "type", "target_id"};
            auto o = nlohmann::ordered_json::object();
            // A field drawn twice overwrites its earlier value, so an object can have fewer
            // members than the count drawn.
            for (int i = below(5); i > 0; --i) o[pick(fields).toStdString()] = value(depth + 1);
            return o;
        }
        }
    }
    QByteArray body() {
        // Cases 4 and 5 share the default, so one body in three is a whole JSON document and one
        // in six is empty.
        switch (below(6)) {
        case 0: return {};
        case 1: return bytes(200);
        // The two counts are drawn apart, 1 to 200 opening and 0 to 199 closing brackets, so the
        // depth is large and the closing usually wrong.
        case 2: return QByteArray(below(200) + 1, '[') + QByteArray(below(200), ']');
        // The cut falls after 1 to 60 bytes. A shorter document comes through whole: "null" cut at
        // 10 is still "null".
        case 3: return QByteArray::fromStdString(value().dump()).left(below(60) + 1); // cut short
        default: return QByteArray::fromStdString(value().dump());
        }
    }
    QByteArray token(const QByteArray &valid, const QByteArray &secret) {
        // Together with case 0 below, the valid token is returned in 7 of 12 calls (1/2 + 1/12),
        // so that many requests get past the sign-in and reach the code behind it.
        if (chance(50)) return valid;
        switch (below(6)) {
        case 0: return valid;
        case 1: return bytes(40).toBase64();
        case 2: {
            const QByteArray input = jwt::base64Url(QByteArray::fromStdString(value().dump())) + '.' +
                                     jwt::base64Url(QByteArray::fromStdString(value().dump()));
            // The signature is computed with the secret passed in, so it matches. What is wrong is
            // the content: header and claims are arbitrary JSON and often not even objects.
            return input + '.' + jwt::base64Url(QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256));
        }
        case 3: return "a.b.c";
        // The length is at most size - 1, so at least one character is missing. The valid token
        // must not be empty.
        case 4: return valid.left(below(int(valid.size())));
        default: return word();
        }
    }

private:
    QRandomGenerator m_gen;
};

// A select list of embeds along the schema's relationships, `depth` levels
// deep, now and then with a wrong name, an inner join, a filter or a limit.
QByteArray embedChain(Fuzz &f, const QByteArray &table, int depth, QList<QByteArray> &levels, const QByteArray &path = {}) {
    static const QHash<QByteArray, QList<QByteArray>> related = {
        {"children", {"classes", "schools", "families", "daily_logs", "child_allergies", "photo_child_tags", "incidents"}},
        {"classes", {"children", "schools", "photos", "user_roles"}},
        {"schools", {"classes", "children", "user_roles", "photos", "families"}},
        {"families", {"children", "parent_records", "schools"}},
        {"daily_logs", {"children", "sleep_entries", "schools"}},
        {"photos", {"photo_child_tags", "classes", "schools"}},
        {"photo_child_tags", {"photos", "children"}},
        {"user_roles", {"schools", "classes"}},
        {"incidents", {"children", "schools", "classes"}},
        {"child_allergies", {"children"}},
        {"parent_records", {"families", "schools"}},
        {"sleep_entries", {"daily_logs", "children"}},
    };
    // The columns come before the embeds, so a level at depth 0 is still a valid select list.
    QByteArray out = f.chance(70) ? "id" : "*";
    if (depth <= 0) return out;
    // A wrong name drawn a level above may have no entry here. It falls back to children, so the
    // chain still reaches its full depth beneath an unknown table.
    const QList<QByteArray> next = related.value(table, {"children"});
    // One level in five branches, which makes 1.2 embeds per level on average: a chain 16 deep has
    // about 1.2^16, or 18, embeds on its last level, and far more when the branches fall early.
    const int embeds = f.chance(80) ? 1 : 2;
    for (int i = 0; i < embeds; ++i) {
        QByteArray name = f.chance(3) ? f.word() : f.pick(next);
        // Two embeds in one level can name the same table, so they are told apart as e0 and e1.
        // Filters and limits then address the alias instead of the table name.
        const QByteArray alias = embeds > 1 ? "e" + QByteArray::number(i) : QByteArray();
        const QByteArray key = alias.isEmpty() ? name : alias;
        // The path joins the keys from the top: a limit on photos inside the second embed of
        // classes reads "classes.e1.photos.limit=3" when the outer and inner levels have one embed
        // each. The entries gather in levels, which the caller appends as query parameters of
        // their own.
        const QByteArray levelPath = path.isEmpty() ? key : path + "." + key;
        if (f.chance(10)) levels << levelPath + ".id=not.is.null";
        if (f.chance(10)) levels << levelPath + ".limit=" + QByteArray::number(f.below(5));
        // From children at depth 1 this gives, for example, "id,classes(id)", or with two embeds
        // "id,e0:classes!inner(id),e1:schools(*)".
        out += "," + (alias.isEmpty() ? QByteArray() : alias + ":") + name + (f.chance(10) ? "!inner" : "") + "(" +
               embedChain(f, name, depth - 1, levels, levelPath) + ")";
    }
    return out;
}

QByteArray frameRequest(Fuzz &f, const QByteArray &method, const QByteArray &target,
                        const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body) {
    QByteArray out = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto &h : headers) out += h.first + ": " + h.second + "\r\n";
    // An empty body is never sent chunked; it goes on to the length header below.
    if (f.chance(20) && !body.isEmpty()) {
        out += "Transfer-Encoding: chunked\r\n\r\n";
        qsizetype pos = 0;
        while (pos < body.size()) {
            // Chunks hold 1 to 64 bytes and the last is cut to what remains. The size line is
            // hexadecimal: a chunk of 26 bytes is announced as "1a".
            const qsizetype n = std::min<qsizetype>(body.size() - pos, 1 + f.below(64));
            out += QByteArray::number(n, 16) + "\r\n" + body.mid(pos, n) + "\r\n";
            pos += n;
        }
        // The chunk of size zero ends the body. Without it the server would go on waiting for
        // more.
        return out + "0\r\n\r\n";
    }
    // A body that is not chunked always states its true length, so the next request on a kept
    // connection starts where the server expects it. An empty body states a length of 0 in 30% of
    // cases and otherwise sends no framing header.
    if (!body.isEmpty() || f.chance(30)) out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

} // namespace

// Qt Test calls init and cleanup around each test function, so each gets a freshly seeded server,
// and limits set in one test do not reach the next.
class TestStandinFuzz : public QObject {
    Q_OBJECT
    std::unique_ptr<StandinServer> server;
    QByteArray token;

    bool plainReadWorks() {
        // A status of 200 is not enough: the body must also parse as an array, as rows do.
        Client c(*server);
        // A fresh session: the fuzzed requests may have signed the first one out.
        c.bearer = QByteArray::fromStdString(server->sessionFor(StandinServer::kDemoHeadmasterId)["access_token"].get<std::string>());
        const Reply r = c.get("/rest/v1/schools?select=name");
        return r.status == 200 && r.data().is_array();
    }

private slots:
    void init() {
        server = std::make_unique<StandinServer>();
        server->seedDemo();
        server->setMaxBodyBytes(16 * 1024);
        // randomRequestsAreAllAnswered checks the limit of 50 at its end, so the two numbers have
        // to change together.
        server->setRequestLogLimits(50, 256);
        QVERIFY(server->start());
        token = QByteArray::fromStdString(
            server->sessionFor(StandinServer::kDemoHeadmasterId)["access_token"].get<std::string>());
        // This procedure hands its arguments back, so random JSON passes through the server's
        // output as well as its input. path() names it among the known paths.
        server->registerRpc("echo", [](StandinContext &, const json &args) -> json { return args; });
    }
    void cleanup() { server.reset(); }

    void randomRequestsAreAllAnswered() {
        // Each test offsets the seed by a number of its own, so its input is the same whether it
        // runs alone or after the others.
        Fuzz f(seed());
        // Repeated entries add weight. The empty method is sent as GET, so GET has 3 chances in
        // 12.
        static const QList<QByteArray> methods = {"GET", "GET", "POST", "POST", "PATCH", "DELETE", "HEAD", "PUT",
                                                  "OPTIONS", "BREW", "get", ""};
        static const QList<QByteArray> headerNames = {"Prefer", "Accept", "Content-Type", "Range", "Accept-Profile",
                                                      "Content-Profile", "X-Supabase-Api-Version", "Upgrade",
                                                      "Connection", "Expect", "X-Client-Info"};
        std::unique_ptr<RawConnection> conn;
        int answered = 0, malformed = 0;

        for (int i = 0; i < kRequests; ++i) {
            // A connection is reused until the server closes it, so later requests also show
            // whether earlier ones were read to their exact end.
            if (!conn || conn->closed()) conn = std::make_unique<RawConnection>(server->port());
            QByteArray request;
            const bool broken = f.chance(4);
            if (broken) {
                // A head that is not HTTP at all.
                QByteArray junk = f.bytes(300);
                // A blank line inside the junk would end the head early, and the rest would count
                // as a second request with an answer of its own. The end is therefore added once,
                // after the junk.
                junk.replace("\r\n\r\n", "");
                request = junk + "\r\n\r\n";
                ++malformed;
            } else {
                QList<QPair<QByteArray, QByteArray>> headers;
                // About 87% of these requests carry the right key (0.92 × 0.95); the rest have
                // none or usually a wrong one.
                if (f.chance(92))
                    headers.append({QByteArray("apikey"), f.chance(95) ? server->publishableKey().toUtf8() : f.word()});
                if (f.chance(80))
                    headers.append({QByteArray("Authorization"), "Bearer " + f.token(token, server->jwtSecret())});
                for (int h = f.below(4); h > 0; --h) {
                    QByteArray v = f.grammar();
                    // A line break would end the header and turn the rest of the value into
                    // another one.
                    v.replace('\r', ' ').replace('\n', ' ');
                    const QByteArray name = f.pick(headerNames);
                    if (name == "Upgrade" || name == "Connection" || name == "Expect") continue; // framing stays ours
                    headers.append({name, v});
                }
                // This can come on top of a random Accept header from the loop above, so the same
                // header may appear twice.
                if (f.chance(40)) headers.append({QByteArray("Accept"), QByteArray("application/vnd.pgrst.object+json")});
                if (f.chance(40)) headers.append({QByteArray("Prefer"), QByteArray("return=representation")});
                const QByteArray q = f.query();
                const QByteArray p = f.path();
                // Some known paths already hold a '?', such as the token path with its grant type,
                // so the query then continues with '&'.
                const QByteArray target = q.isEmpty() ? p : p + (p.contains('?') ? "&" : "?") + q;
                const QByteArray method = f.pick(methods);
                request = frameRequest(f, method.isEmpty() ? QByteArray("GET") : method, target, headers, f.body());
            }
            conn->write(request);
            // The answer is read before the next request is written, so requests and answers stay
            // paired.
            const RawAnswer a = conn->answer(10000);
            // The request is percent-encoded for the message because it can hold arbitrary bytes.
            QVERIFY2(a.status >= 100 && a.status < 600 && a.complete,
                     qPrintable(QString("request %1 got no answer: %2").arg(i).arg(QString::fromLatin1(request.left(300).toPercentEncoding(" /?=&:")))));
            ++answered;
            QVERIFY2(a.status < 500, qPrintable(QString("request %1: %2 %3 for %4").arg(i).arg(a.status).arg(QString::fromUtf8(a.body), QString::fromLatin1(request.left(400).toPercentEncoding(" /?=&:,.()*\"")))));
            // After junk nobody can tell where a next request would begin, so the server has to
            // hang up. Waiting for that also makes the next round open a new connection.
            if (broken) QVERIFY(conn->waitClosed());
        }
        QCOMPARE(answered, kRequests);
        // At 4% of 5000 about 200 junk heads are expected; none at all would mean that branch went
        // untested.
        QVERIFY(malformed > 0);
        QVERIFY(plainReadWorks());
        QVERIFY(server->requests().size() <= 50);
    }

    // Embeds nested up to the limit: each answer is a refusal, a result, or
    // the budget's cancellation (57014), never a failure; the server answers
    // everyone else throughout.
    void deepEmbedsStayWithinTheBudget() {
        Fuzz f(seed() + 2);
        // The checks after the loop need at least one cancelled and one successful read, so the
        // budget has to lie between the two. A change to it, to the seed's draws or to the shape
        // of the chains can upset that balance.
        server->setRequestBudget({2000, 8000});
        static const QList<QByteArray> tables = {"children", "classes", "schools", "families", "photos", "daily_logs"};
        int cancelled = 0, answered = 0;
        for (int i = 0; i < 60; ++i) {
            QList<QByteArray> levels;
            const QByteArray table = f.pick(tables);
            const QByteArray select = embedChain(f, table, 1 + f.below(16), levels);
            // The characters of the select syntax stay readable, and everything else, such as a
            // space in a wrong name, is encoded.
            QByteArray target = "/rest/v1/" + table + "?select=" + QUrl::toPercentEncoding(QString::fromLatin1(select), "(),:!*");
            for (const QByteArray &l : levels) target += "&" + l;
            RawConnection conn(server->port());
            conn.write(frameRequest(f, "GET", target,
                                    {{"apikey", server->publishableKey().toUtf8()}, {"Authorization", "Bearer " + token}}, {}));
            const RawAnswer a = conn.answer(30000);
            QVERIFY2(a.complete, target.constData());
            // A 500 is accepted only with the cancellation's code in its body. Any other status
            // from 500 up fails below, and refusals in the 400s pass without being counted.
            if (a.status == 500) {
                QVERIFY2(a.body.contains("\"57014\""), a.body.constData());
                ++cancelled;
            } else {
                QVERIFY2(a.status < 500, qPrintable(QString("%1 for %2: %3").arg(a.status).arg(QString::fromLatin1(target), QString::fromUtf8(a.body.left(300)))));
                if (a.status == 200) ++answered;
            }
        }
        QVERIFY(cancelled > 0);
        QVERIFY(answered > 0);
        QVERIFY(plainReadWorks());
    }

    // Sockets that join channel after channel: past the cap every join is
    // refused, heartbeats are answered, and a change still reaches the
    // channels that were let in.
    void channelFloodsAreBounded() {
        Fuzz f(seed() + 3);
        server->setMaxChannelsPerSocket(50);
        QList<std::shared_ptr<QWebSocket>> sockets;
        QHash<QWebSocket *, QList<json>> received;
        for (int i = 0; i < 3; ++i) {
            auto ws = std::make_shared<QWebSocket>();
            // The handler captures the plain pointer. A shared pointer held by the socket's own
            // connection would keep the socket alive for good.
            QWebSocket *raw = ws.get();
            // Text that does not parse becomes a discarded value instead of an exception thrown
            // through Qt's signal handling. The is_object checks below pass over it.
            QObject::connect(raw, &QWebSocket::textMessageReceived,
                             [&received, raw](const QString &t) { received[raw] << json::parse(t.toStdString(), nullptr, false); });
            ws->open(QUrl(QString("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=1.0.0")
                              .arg(server->port())
                              .arg(server->publishableKey())));
            // The spy can follow open() because the handshake completes in the event loop, which
            // first runs again in wait().
            QSignalSpy connected(raw, &QWebSocket::connected);
            QVERIFY(connected.wait(kestrin::test::kPatienceMs));
            sockets << ws;
        }
        static const QList<QByteArray> tables = {"classes", "children", "incidents", "messages", "nope"};
        for (int i = 0; i < 1500; ++i) {
            // The joins go round the three sockets, 500 to each. Topics come from a million names
            // and rarely repeat, so each socket asks for far more than its 50 channels.
            QWebSocket *ws = sockets[i % sockets.size()].get();
            const json binding = {{"event", "*"}, {"schema", "public"}, {"table", f.pick(tables).toStdString()}};
            const json frame = {{"topic", "realtime:flood-" + std::to_string(f.below(1000000))},
                                {"event", "phx_join"},
                                {"payload", {{"config", {{"postgres_changes", json::array({binding})}}},
                                             {"access_token", f.chance(90) ? token.toStdString() : f.word().toStdString()}}},
                                {"ref", std::to_string(i)}};
            ws->sendTextMessage(QString::fromStdString(frame.dump()));
            // Running the event loop now and then lets queued frames leave and replies arrive
            // during the flood.
            if (i % 100 == 0) QTest::qWait(1);
        }
        // The joins use numbers as refs, so "last" is unique. Its reply is taken as the sign that
        // the joins before it have been handled, and the counting starts only then.
        for (const auto &ws : sockets)
            ws->sendTextMessage(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"last"})");
        auto answeredLast = [&](QWebSocket *ws) {
            const QList<json> &frames = received[ws];
            // value() throws on anything but an object, hence the check first. With a JSON null as
            // its default, a missing, null or numeric ref simply compares unequal, where a string
            // default would throw on a wrong type.
            return std::any_of(frames.begin(), frames.end(),
                               [](const json &r) { return r.is_object() && r.value("ref", json()) == "last"; });
        };
        for (const auto &ws : sockets) KESTRIN_TRY_VERIFY(answeredLast(ws.get()));
        for (const auto &ws : sockets) {
            int joined = 0, refused = 0;
            for (const json &r : received[ws.get()]) {
                if (!r.is_object() || r.value("event", json()) != "phx_reply" || r.value("topic", json()) == "phoenix") continue;
                const json &p = r["payload"];
                if (p.value("status", json()) == "ok") ++joined;
                else if (p["response"].value("reason", json()) == "ChannelRateLimitReached: Too many channels") ++refused;
            }
            QVERIFY2(joined <= 50, qPrintable(QString::number(joined)));
            QVERIFY(refused > 0);
        }
        // The channels let in still hear of a change, promptly.
        QElapsedTimer t;
        t.start();
        Client http(*server);
        http.bearer = token;
        QCOMPARE(http.post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}, {"name", "After the flood"}}).status, 201);
        auto heardChange = [&](QWebSocket *ws) {
            const QList<json> &frames = received[ws];
            return std::any_of(frames.begin(), frames.end(),
                               [](const json &r) { return r.is_object() && r.value("event", json()) == "postgres_changes"; });
        };
        // One socket is enough, since the tables are drawn at random and a channel may be bound to
        // one other than classes.
        KESTRIN_TRY_VERIFY(
            std::any_of(sockets.begin(), sockets.end(), [&](const auto &ws) { return heardChange(ws.get()); }));
        QVERIFY(plainReadWorks());
    }

    // One socket takes all the frames, from noise to nearly correct joins, while HTTP writes cause
    // changes. It must stay connected throughout and still answer a heartbeat at the end.
    void randomFramesLeaveTheSocketServing() {
        Fuzz f(seed() + 1);
        QWebSocket ws;
        QList<json> replies;
        QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString &t) {
            const json frame = json::parse(t.toStdString(), nullptr, false);
            // Inside the lambda a failed check leaves only the lambda. The failure is recorded,
            // and the test itself runs on.
            QVERIFY(!frame.is_discarded());
            replies << frame;
        });
        ws.open(QUrl(QString("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=%2&vsn=1.0.0")
                         .arg(server->port())
                         .arg(server->publishableKey())));
        QSignalSpy connected(&ws, &QWebSocket::connected);
        QVERIFY(connected.wait(kestrin::test::kPatienceMs));
        QSignalSpy closed(&ws, &QWebSocket::disconnected);
        static const QList<QByteArray> events = {"phx_join", "phx_leave", "heartbeat", "access_token", "broadcast",
                                                 "presence", "postgres_changes", "phx_reply", ""};
        static const QList<QByteArray> tables = {"classes", "children", "schools", "nope", ""};
        Client http(*server);
        http.bearer = token;
        for (int i = 0; i < kFrames; ++i) {
            json frame = json::object();
            // In three cases of ten the topic is any JSON value, so it may be a number, an object
            // or null where a string belongs. The event and the ref are treated alike.
            frame["topic"] = f.chance(70) ? json("realtime:" + f.word().toStdString()) : f.value();
            frame["event"] = f.chance(85) ? json(f.pick(events).toStdString()) : f.value();
            json payload = f.value();
            if (f.chance(50)) {
                json binding = {{"event", f.chance(50) ? "*" : f.word().toStdString()},
                                {"schema", f.chance(80) ? "public" : f.word().toStdString()},
                                {"table", f.pick(tables).toStdString()}};
                if (f.chance(60)) binding["filter"] = f.grammar().toStdString();
                // A well-formed binding stands beside an arbitrary value in the same array, so one
                // join mixes good and bad entries.
                payload = {{"config", {{"postgres_changes", json::array({binding, f.value()})}}},
                           {"access_token", f.token(token, server->jwtSecret()).toStdString()}};
            }
            frame["payload"] = payload;
            frame["ref"] = f.chance(80) ? json(std::to_string(i)) : f.value();
            if (f.chance(50)) frame["join_ref"] = f.value();
            // One frame in ten each is text noise, binary noise or an array; the other seven go
            // out as objects.
            switch (f.below(10)) {
            case 0: ws.sendTextMessage(QString::fromLatin1(f.bytes(100))); break;
            case 1: ws.sendBinaryMessage(f.bytes(100)); break;
            case 2:
                ws.sendTextMessage(QString::fromStdString(
                    json::array({frame["join_ref"], frame["ref"], frame["topic"], frame["event"], frame["payload"]}).dump()));
                break;
            default: ws.sendTextMessage(QString::fromStdString(frame.dump()));
            }
            if (i % 100 == 0) {
                // Writes make change events for whatever was joined.
                http.post("/rest/v1/classes", {{"school_id", kSchool.toStdString()}, {"name", "Fuzz " + std::to_string(i)}});
                QTest::qWait(1);
            }
        }
        // No other frame can carry the ref "last", as it is neither a number nor one of the words,
        // so this reply can only belong to the heartbeat.
        ws.sendTextMessage(R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"last"})");
        KESTRIN_TRY_VERIFY(std::any_of(replies.begin(), replies.end(), [](const json &r) {
                               return r.is_object() && r.value("ref", json()) == "last";
                           }));
        QCOMPARE(closed.count(), 0);
        // The socket was never replaced, so exactly one connection may be registered.
        QCOMPARE(server->realtimeConnectionCount(), 1);
        QVERIFY(plainReadWorks());
    }
};

// The sockets need an application object and its event loop but no display, so the main function
// without a GUI is used.
QTEST_GUILESS_MAIN(TestStandinFuzz)
#include "tst_standin_fuzz.moc"

// The photo repository against the stand-in backend and its photos function:
// request bodies and headers, reply handling, the class reads and deleting.
#include "../../core/backend/standin_fixture.h"

#include "data/repositories/photo_repository.h"
#include "log_capture.h"
#include "test_waits.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <QCoroNetworkReply>

using namespace kestrin;
using json = nlohmann::ordered_json;
using ::testing::await;
using LogCapture = kestrin::testing::LogCapture;

// Compares two JSON values by their text (key order included).
#define JSON_COMPARE(actual, expected) QCOMPARE(QString::fromStdString(json(actual).dump()), QString::fromStdString(json(expected).dump()))

namespace {

// Encodes a flat 24 by 16 picture in memory. The format argument alone decides what the bytes are,
// so a test can store JPEG bytes under a .PNG name and see which of the two the upload follows.
QByteArray imageBytes(const char *format, QColor colour = QColor(157, 196, 156)) {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestPhotoRepository : public QObject {
    Q_OBJECT

#if KESTRIN_HAVE_STANDIN
    std::unique_ptr<::testing::StandinServer> m_server;
    // Members are destroyed in reverse order, so the repository goes before the client it was
    // built on, and the client before the server it talks to. Keep the declarations in this order.
    std::unique_ptr<SupabaseClient> m_client;
    std::unique_ptr<PhotoRepository> m_repo;
    // Holds the files that are uploaded by path; the directory and its contents are removed
    // together with the test object.
    QTemporaryDir m_dir;

    static constexpr const char *kSchool = ::testing::StandinServer::kDemoSchoolId;
    static constexpr const char *kButterflies = ::testing::StandinServer::kDemoClassId;

    // The calls to the photos function since the last clearRequests, oldest first, so last() is
    // the newest one.
    QList<kestrin::standin::RecordedRequest> functionRequests() const {
        return ::testing::recorded(*m_server, "/functions/v1/photos");
    }
    // Gives a JSON null when nothing was sent, as last() must not be called on an empty list. The
    // ordered JSON type keeps the keys as they were sent, which the key order checks rely on.
    json lastFunctionBody() const {
        const auto requests = functionRequests();
        return requests.isEmpty() ? json() : json::parse(requests.last().body.toStdString());
    }
    // The teacher shares photos; deleting one is for super_admin, admin and headmaster.
    void signIn(const QString &email = QStringLiteral("teacher@demo.kestrin.test")) {
        // Ends the session an earlier test may have left, so that the requests carry the token of
        // the account asked for here.
        signOut();
        await(m_client->auth().signInWithPassword(email, m_server->demoPassword()));
    }
    // Does nothing without a session, so it can be called from any state.
    void signOut() {
        if (m_client->auth().currentSession())
            await(m_client->auth().signOut());
    }
    // Writes into the temporary directory and replaces a file of the same name. The file closes
    // when f goes out of scope, so the bytes are on disk before the caller hands the path to an
    // upload.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
#endif

private slots:
    // Runs once, before the first test. The demo rows are seeded before the server starts, and the
    // client is made only after that, from the running server's options; the repository comes last
    // because it needs both the client and the server's address and key.
    void initTestCase() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<::testing::StandinServer>();
        m_server->seedDemo();
        QVERIFY(m_server->start());
        m_client = std::make_unique<SupabaseClient>(
            ::testing::clientOptions(*m_server, std::make_shared<MemorySecretStore>()));
        await(m_client->start());
        KestrinConfig config{m_server->baseUrl().toString(), m_server->publishableKey()};
        m_repo = std::make_unique<PhotoRepository>(*m_client, config);
        // Short limits keep the timeout rows quick. Those rows hold the answer back for 5000 ms
        // (upload) and 3000 ms (signed URL), so a limit raised to its row's delay or beyond would
        // let the answer through and fail the row.
        m_repo->setTimeouts(3000, 1000);
#endif
    }

    // Runs before each test function and each data row. The tests look at last() and at exact
    // request counts, and an unused fault would otherwise strike the next test.
    void init() {
#if KESTRIN_HAVE_STANDIN
        if (!m_server)
            return;
        m_server->clearFaults();
        m_server->clearRequests();
#endif
    }

    // Every call to the function: POST to /functions/v1/photos with the
    // publishable key as bearer and apikey, JSON, and the session's token in
    // the body (the empty text without a session).
    void requestHeadersAndUserToken() {
#if KESTRIN_HAVE_STANDIN
        // The tests share one client, so a session may still be open; the empty user_token below
        // needs it closed.
        signOut();
        // No URL comes back without a session, yet the request is still sent, which is what lets
        // its headers and body be checked.
        QVERIFY(!await(m_repo->getSignedUrl("photos/5c4f2a10-0000-4000-8000-000000000001/garden.png")));
        auto r = functionRequests().last();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.headers.value("authorization"), "Bearer " + m_server->publishableKey().toUtf8());
        QCOMPARE(r.headers.value("apikey"), m_server->publishableKey().toUtf8());
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        // Compared as text, so the order action, key, user_token counts as well as the values.
        JSON_COMPARE(lastFunctionBody(), json({{"action", "url"}, {"key", "photos/5c4f2a10-0000-4000-8000-000000000001/garden.png"}, {"user_token", ""}}));

        signIn();
        const auto url = await(m_repo->getSignedUrl("photos/5c4f2a10-0000-4000-8000-000000000001/garden.png"));
        QVERIFY(url);
        r = functionRequests().last();
        // The user travels in the body only: the bearer stays the publishable key.
        QCOMPARE(r.headers.value("authorization"), "Bearer " + m_server->publishableKey().toUtf8());
        QCOMPARE(QString::fromStdString(lastFunctionBody()["user_token"].get<std::string>()),
                 m_client->auth().currentSession()->accessToken);
        // The token sent in the body and the one userToken() reports must be the session's current
        // access token, not one kept from an earlier sign-in.
        QCOMPARE(m_repo->userToken(), m_client->auth().currentSession()->accessToken);

        // The signed URL serves the stored picture itself.
        QNetworkAccessManager nam;
        // The reply finishes from the event loop, not inside get(), so a spy attached right after
        // still sees the signal.
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(*url)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(kestrin::test::kPatienceMs));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QImage served;
        QVERIFY(served.loadFromData(reply->readAll()));
        // The seeded garden picture is 240 by 180. The pictures made by imageBytes are 24 by 16,
        // so the size shows that a stored picture came back and not one uploaded by a test.
        QCOMPARE(served.size(), QSize(240, 180));
        reply->deleteLater();
#endif
    }

    // Each row pairs the real type of the bytes with a name or extension and gives what must be
    // sent. An empty fileName selects uploadPhotoBytes, which uses givenExt; otherwise uploadPhoto
    // works out the extension from the file.
    void uploadBodies_data() {
        QTest::addColumn<QString>("fileName");   // empty: uploadPhotoBytes
        QTest::addColumn<QByteArray>("format");  // the bytes' real type
        QTest::addColumn<QString>("givenExt");   // uploadPhotoBytes only
        QTest::addColumn<QString>("sentExt");
        QTest::addColumn<QString>("sentType");
        QTest::addColumn<bool>("withClass");

        QTest::newRow("png file") << "garden.png" << QByteArray("PNG") << "" << "png" << "image/png" << true;
        // The name says PNG but the bytes are JPEG, so jpg and image/jpeg are sent: uploadPhoto
        // goes by the content and ignores the name.
        QTest::newRow("jpeg named .PNG: the decoded type wins")
            << "holiday.PNG" << QByteArray("JPEG") << "" << "jpg" << "image/jpeg" << false;
        QTest::newRow("path without a dot") << "photo" << QByteArray("PNG") << "" << "png" << "image/png" << false;
        QTest::newRow("upper-case name of a png") << "SCAN.JPG" << QByteArray("PNG") << "" << "png" << "image/png" << true;
        QTest::newRow("bytes: jpg as given") << "" << QByteArray("JPEG") << "jpg" << "jpg" << "image/jpeg" << true;
        // The bytes route does not look at the content. The extension goes out as given, and since
        // "PNG" is not equal to "png" the type falls to image/jpeg, even though these bytes are a
        // PNG.
        QTest::newRow("bytes: 'PNG' compared exactly") << "" << QByteArray("PNG") << "PNG" << "PNG" << "image/jpeg" << false;
    }

    // Uploads by one of the two routes, checks the whole request body, then checks the photo the
    // backend made from it and deletes that photo again.
    void uploadBodies() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(QString, fileName);
        QFETCH(QByteArray, format);
        QFETCH(QString, givenExt);
        QFETCH(QString, sentExt);
        QFETCH(QString, sentType);
        QFETCH(bool, withClass);
        signIn();
        const QByteArray bytes = imageBytes(format.constData());
        const QStringList children{"5c4f2a10-0000-4000-8000-0000000000d1", "5c4f2a10-0000-4000-8000-0000000000d2"};
        std::optional<QString> classId;
        std::optional<QString> caption;
        // Rows without a class leave both the class and the caption unset, to show how absent
        // values are sent.
        if (withClass) {
            classId = QString(kButterflies);
            caption = QStringLiteral("Sunny morning");
        }
        std::optional<QString> id;
        // The two methods take the same values in a different order, so take care when changing
        // either call.
        if (fileName.isEmpty())
            id = await(m_repo->uploadPhotoBytes(bytes, caption, children, classId, givenExt, true, kSchool));
        else
            id = await(m_repo->uploadPhoto(writeFile(fileName, bytes), kSchool, true, classId, caption, children));
        QVERIFY(id);

        const json body = lastFunctionBody();
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        // Checks the full key list and its order first. A failed comparison ends the test here,
        // which matters because reading a missing key from a const JSON object with [] is
        // undefined.
        QCOMPARE(keys, QStringList({"action", "user_token", "file_base64", "file_ext", "content_type", "school_id",
                                    "class_id", "caption", "child_ids", "is_class_photo"}));
        JSON_COMPARE(body["action"], json("upload"));
        QCOMPARE(QString::fromStdString(body["user_token"].get<std::string>()),
                 m_client->auth().currentSession()->accessToken);
        // The picture is sent byte for byte as it was read, not encoded anew.
        QCOMPARE(QByteArray::fromStdString(body["file_base64"].get<std::string>()), bytes.toBase64());
        QCOMPARE(QString::fromStdString(body["file_ext"].get<std::string>()), sentExt);
        QCOMPARE(QString::fromStdString(body["content_type"].get<std::string>()), sentType);
        JSON_COMPARE(body["school_id"], json(kSchool));
        // An unset class or caption is sent as an explicit null; the key itself stays in the body,
        // as the key list above demands.
        JSON_COMPARE(body["class_id"], withClass ? json(kButterflies) : json(nullptr));
        JSON_COMPARE(body["caption"], withClass ? json("Sunny morning") : json(nullptr));
        JSON_COMPARE(body["child_ids"], json({"5c4f2a10-0000-4000-8000-0000000000d1", "5c4f2a10-0000-4000-8000-0000000000d2"}));
        JSON_COMPARE(body["is_class_photo"], json(true));

        // The backend made the photo with its tags, and it lists with the school.
        const auto photos = await(m_repo->getRecentPhotos(kSchool));
        QVERIFY(!photos.empty());
        // The list is newest first, so the photo just uploaded must lead it, with one tag for each
        // of the two children.
        QCOMPARE(QString::fromStdString(photos.front()["id"].get<std::string>()), *id);
        QCOMPARE(photos.front()["photo_child_tags"].size(), size_t(2));
        // The teacher who uploaded may not delete, so the headmaster removes the photo. Otherwise
        // the rows would pile up photos in the store that later tests read.
        signIn(QStringLiteral("headmaster@demo.kestrin.test"));
        await(m_repo->deletePhoto(*id));
#endif
    }

    // A file that is not an image, or cannot be read, uploads nothing.
    void uploadOfUnreadableOrNonImageFile() {
#if KESTRIN_HAVE_STANDIN
        // Both calls must fail before anything is sent: the first has no file to read, the second
        // has an image name but plain text inside. Each logs one error line, hence two, and the
        // function sees no request.
        LogCapture log;
        QVERIFY(!await(m_repo->uploadPhoto(m_dir.filePath("missing.png"), kSchool, false)));
        QVERIFY(!await(m_repo->uploadPhoto(writeFile("notes.png", "plain words"), kSchool, false)));
        QCOMPARE(log.startingWith("Photo upload error: ").size(), 2);
        QVERIFY(functionRequests().isEmpty());
#endif
    }

    // Rows fall into three kinds: a reply that gives an id, a reply that quietly gives none, and a
    // failure that gives none and logs an error. A status of 0 stands in the rows where the fault
    // is a delay or a dropped connection.
    void uploadReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("answer");   // "" = absent
        QTest::addColumn<QString>("errorLog"); // the error line's start, "" = none

        QTest::newRow("200 with success and photo_id")
            << 200 << QByteArray(R"({"success":true,"photo_id":"p-1"})") << false << 0 << false << "p-1" << "";
        // Only a JSON true counts as success; the text "true" gives no id, and it is not logged as
        // an error either.
        QTest::newRow("200, success as text") << 200 << QByteArray(R"({"success":"true","photo_id":"p-1"})") << false
                                              << 0 << false << "" << "";
        QTest::newRow("200, success false") << 200 << QByteArray(R"({"success":false,"photo_id":"p-1"})") << false
                                            << 0 << false << "" << "";
        QTest::newRow("200 without photo_id") << 200 << QByteArray(R"({"success":true})") << false << 0 << false << ""
                                              << "";
        // A missing photo_id is simply no id, but one of the wrong type is an error and is logged
        // as such.
        QTest::newRow("200, photo_id a number") << 200 << QByteArray(R"({"success":true,"photo_id":7})") << false << 0
                                                << false << "" << "Photo upload bytes error: ";
        QTest::newRow("200, an array") << 200 << QByteArray("[1]") << false << 0 << false << ""
                                       << "Photo upload bytes error: ";
        QTest::newRow("malformed body") << 200 << QByteArray() << true << 0 << false << ""
                                        << "Photo upload bytes error: ";
        QTest::newRow("refused (403)") << 403 << QByteArray(R"({"success":false,"error":"no"})") << false << 0 << false
                                       << "" << "";
        QTest::newRow("server error (500)") << 500 << QByteArray("oops") << false << 0 << false << "" << "";
        QTest::newRow("timeout") << 0 << QByteArray() << false << 5000 << false << "" << "Photo upload bytes error: ";
        QTest::newRow("dropped connection") << 0 << QByteArray() << false << 0 << true << ""
                                            << "Photo upload bytes error: ";
    }

    // Replaces the function's answer with the row's fault, uploads once, and compares the id and
    // the log lines.
    void uploadReplies() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, malformed);
        QFETCH(int, delayMs);
        QFETCH(bool, drop);
        QFETCH(QString, answer);
        QFETCH(QString, errorLog);
        kestrin::standin::Fault fault;
        fault.status = status;
        fault.body = body;
        fault.malformedJson = malformed;
        fault.delayMs = delayMs;
        fault.dropConnection = drop;
        fault.times = drop ? -1 : 1; // the network layer retries a dropped request once
        m_server->injectFault("POST", "/functions/v1/photos", fault);

        LogCapture log;
        const auto id =
            await(m_repo->uploadPhotoBytes(imageBytes("JPEG"), std::nullopt, {}, std::nullopt, "jpg", false, kSchool));
        // An absent id and an empty one compare equal here, so "" in the table stands for no id.
        QCOMPARE(id.value_or(QString()), answer);
        const QStringList responses = log.startingWith("Photo upload response ");
        // Where a reply with a status arrived, its response line is logged once, even if reading
        // the body then fails: the row with photo_id 7 logs both the response and the error. The
        // timeout and the dropped connection have no reply to log, so they skip this check.
        if (errorLog.isEmpty() || status == 200) {
            QCOMPARE(responses.size(), 1);
            QVERIFY(responses.first().startsWith(QStringLiteral("Photo upload response %1: ").arg(status)));
        }
        if (!errorLog.isEmpty())
            QCOMPARE(log.startingWith(errorLog).size(), 1);
#endif
    }

    // The response line holds at most 200 characters of the reply.
    void responseLogLineIsCut() {
#if KESTRIN_HAVE_STANDIN
        // The text before the x's is 26 characters long and two more close it, so the body has
        // 528. The logged part is then those 26 and 174 of the x's; the line's own prefix is not
        // counted in the 200.
        const QByteArray longBody = "{\"success\":false,\"error\":\"" + QByteArray(500, 'x') + "\"}";
        kestrin::standin::Fault fault;
        fault.status = 200;
        fault.body = longBody;
        fault.times = 1;
        m_server->injectFault("POST", "/functions/v1/photos", fault);
        LogCapture log;
        // The content "x" is no picture, but the bytes route sends it all the same, so the
        // injected reply is reached.
        QVERIFY(!await(m_repo->uploadPhotoBytes("x", std::nullopt, {}, std::nullopt, "jpg", false, kSchool)));
        const QStringList lines = log.startingWith("Photo upload response 200: ");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first(), "Photo upload response 200: " + QString::fromUtf8(longBody.left(200)));
#endif
    }

    // A reply without a usable url (null, missing, or a 404) is an ordinary "no URL" and stays out
    // of the log. A url of the wrong type, a body that does not parse and a timeout are logged as
    // errors.
    void signedUrlReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("logged");

        QTest::newRow("200 with url") << 200 << QByteArray("{\"url\":\"http://x/y.jpg\"}") << false << 0
                                      << "http://x/y.jpg" << false;
        QTest::newRow("200, url null") << 200 << QByteArray(R"({"url":null})") << false << 0 << "" << false;
        QTest::newRow("200 without url") << 200 << QByteArray("{}") << false << 0 << "" << false;
        QTest::newRow("200, url a number") << 200 << QByteArray(R"({"url":3})") << false << 0 << "" << true;
        QTest::newRow("malformed body") << 200 << QByteArray() << true << 0 << "" << true;
        QTest::newRow("not found (404)") << 404 << QByteArray(R"({"error":"gone"})") << false << 0 << "" << false;
        QTest::newRow("timeout") << 0 << QByteArray() << false << 3000 << "" << true;
    }

    // The key "k" need not exist in the store, because the injected fault answers in place of the
    // function.
    void signedUrlReplies() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, malformed);
        QFETCH(int, delayMs);
        QFETCH(QString, answer);
        QFETCH(bool, logged);
        kestrin::standin::Fault fault;
        fault.status = status;
        fault.body = body;
        fault.malformedJson = malformed;
        fault.delayMs = delayMs;
        fault.times = 1;
        m_server->injectFault("POST", "/functions/v1/photos", fault);
        LogCapture log;
        QCOMPARE(await(m_repo->getSignedUrl("k")).value_or(QString()), answer);
        // Checks both ways: exactly one line for the logged rows and none for the others, so a
        // plain 404 must not start to log.
        QCOMPARE(log.startingWith("Signed URL error: ").size(), logged ? 1 : 0);
#endif
    }

    // The class's photos: tags of its active children, each photo once,
    // newest first; no child or no tag answers early.
    void classPhotos() {
#if KESTRIN_HAVE_STANDIN
        signIn();
        auto ids = [](const QList<json> &rows) {
            QStringList out;
            for (const auto &row : rows)
                out << QString::fromStdString(row["id"].get<std::string>());
            return out;
        };
        // Garden (Amahle and Liam) and Sandpit (Liam): the garden once.
        auto rows = await(m_repo->getRecentPhotosForClass(kButterflies));
        // Three tags point at two photos, the garden being tagged for both children, so two ids
        // must come back. The order is checked too.
        QCOMPARE(ids(rows), QStringList({"5c4f2a10-0000-4000-8000-0000000006a2", "5c4f2a10-0000-4000-8000-0000000006a1"}));
        QVERIFY(rows.front().contains("photo_child_tags"));
        const auto reads = ::testing::recorded(*m_server, "/rest/v1/");
        // Each read feeds the next: the active children give the child ids, their tags give the
        // photo ids, and these select the photos. The exact count also catches an extra read
        // slipped in between.
        QCOMPARE(reads.size(), 3);
        QCOMPARE(reads[0].path, QString("/rest/v1/children"));
        QVERIFY(reads[0].query.contains("is_active=eq.true"));
        QCOMPARE(reads[1].path, QString("/rest/v1/photo_child_tags"));
        QCOMPARE(reads[2].path, QString("/rest/v1/photos"));
        QVERIFY(reads[2].query.contains("order=taken_at.desc.nullslast"));
        QVERIFY(reads[2].query.contains("limit=50"));

        // A class without active children: one read.
        m_server->clearRequests();
        // Written straight into the store, not through the client, so it adds nothing to the
        // recorded requests.
        m_server->store().exec("INSERT INTO classes (id, school_id, name) VALUES (?, ?, 'Empty nest')",
                               {"5c4f2a10-0000-4000-8000-0000000000c9", kSchool});
        QVERIFY(await(m_repo->getRecentPhotosForClass("5c4f2a10-0000-4000-8000-0000000000c9")).empty());
        QCOMPARE(::testing::recorded(*m_server, "/rest/v1/").size(), 1);

        // Its only child is tagged nowhere: two reads, no photos query.
        m_server->store().exec(
            "INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth) VALUES (?, ?, ?, "
            "'Sipho', 'Ndlovu', '2022-05-05')",
            {"5c4f2a10-0000-4000-8000-0000000000d9", kSchool, "5c4f2a10-0000-4000-8000-0000000000c9"});
        // Starts the count afresh; the single read of the childless case would otherwise make
        // three of the two expected here.
        m_server->clearRequests();
        QVERIFY(await(m_repo->getRecentPhotosForClass("5c4f2a10-0000-4000-8000-0000000000c9")).empty());
        QCOMPARE(::testing::recorded(*m_server, "/rest/v1/").size(), 2);
        QVERIFY(::testing::recorded(*m_server, "/rest/v1/photos").isEmpty());

        // A read that cannot reach the backend is its failure, never "no photos":
        // nothing is kept of photos on this machine.
        kestrin::standin::Fault fault;
        // An HTML page with status 502 comes from something in front of the backend, so it is
        // treated as not reaching it: a BackendException and one "offline" line.
        fault.status = 502;
        fault.body = "<html><body>Bad gateway</body></html>";
        fault.contentType = "text/html";
        // Strikes the second of the three reads, after the children were found, so a failure
        // midway must also surface and not end as an empty list.
        m_server->injectFault("GET", "/rest/v1/photo_child_tags", fault);
        LogCapture log;
        QVERIFY_THROWS_EXCEPTION(BackendException, await(m_repo->getRecentPhotosForClass(kButterflies)));
        QCOMPARE(log.startingWith("[Photos] getRecentPhotosForClass offline: ").size(), 1);
        // Removes the tag fault so that only the photos read fails in the next check.
        m_server->clearFaults();
        m_server->injectFault("GET", "/rest/v1/photos", fault);
        QVERIFY_THROWS_EXCEPTION(BackendException, await(m_repo->getRecentPhotos(kSchool)));
        QCOMPARE(log.startingWith("[Photos] getRecentPhotos offline: ").size(), 1);
        // One the backend refused is its error, never "no photos".
        m_server->clearFaults();
        // A 500 with a JSON body is an answer from the backend itself. The call still throws, but
        // without an "offline" line, so the count below stays at the 1 from the 502 before.
        fault.status = 500;
        fault.body = R"({"message":"down"})";
        // Drops the text/html set for the gateway page, as the fault object is reused with a JSON
        // body.
        fault.contentType.clear();
        m_server->injectFault("GET", "/rest/v1/photos", fault);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(m_repo->getRecentPhotos(kSchool)));
        QCOMPARE(log.startingWith("[Photos] getRecentPhotos offline: ").size(), 1);
#endif
    }

    void schoolPhotosNewestFirst() {
#if KESTRIN_HAVE_STANDIN
        signIn();
        const auto rows = await(m_repo->getRecentPhotos(kSchool));
        QVERIFY(rows.size() >= 3);
        // The times are ISO text, which sorts by date when compared as text. "9999" lies above any
        // present-day year, so the first row passes, and equal times are allowed.
        QString previous = "9999";
        for (const auto &row : rows) {
            const QString takenAt = QString::fromStdString(row["taken_at"].get<std::string>());
            QVERIFY(takenAt <= previous);
            previous = takenAt;
        }
        const auto r = ::testing::recorded(*m_server, "/rest/v1/photos").last();
        QVERIFY(r.query.contains("school_id=eq." + QString(kSchool)));
        QVERIFY(r.query.contains("select=*,photo_child_tags(child_id)") ||
                r.query.contains("select=%2A%2Cphoto_child_tags%28child_id%29"));
#endif
    }

    // Tags first, then the photo; a failing tag delete leaves the photo.
    void deleteOrder() {
#if KESTRIN_HAVE_STANDIN
        // Deleting needs one of the higher roles, and the same account makes the upload.
        signIn(QStringLiteral("headmaster@demo.kestrin.test"));
        const auto id = await(m_repo->uploadPhotoBytes(imageBytes("PNG"), std::nullopt,
                                                       {"5c4f2a10-0000-4000-8000-0000000000d4"}, std::nullopt, "png",
                                                       false, kSchool));
        QVERIFY(id);
        // Counts in the server's store itself, so the result does not depend on the repository
        // under test. The table and column are put into the text because a placeholder can bind
        // only a value.
        auto countOf = [this](const char *table, const char *column, const QString &value) {
            return m_server->store()
                .query(QStringLiteral("SELECT count(*) AS n FROM %1 WHERE %2 = ?").arg(table, column), {value})
                .first()["n"]
                .get<int>();
        };

        kestrin::standin::Fault fault;
        fault.status = 500;
        fault.body = R"({"message":"down"})";
        // Fails a single tag delete; the second deletePhoto below must then get through without
        // clearing the fault.
        fault.times = 1;
        m_server->injectFault("DELETE", "/rest/v1/photo_child_tags", fault);
        bool threw = false;
        try {
            await(m_repo->deletePhoto(*id));
        } catch (const std::exception &) {
            // Any standard exception will do: what matters is that the failure reaches the caller.
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(countOf("photos", "id", *id), 1);
        // Looks at the requests as well as the row: after the failed tag delete no DELETE for the
        // photo may even be sent. Were the photo removed first, a failure between the two steps
        // would leave tags that point at nothing.
        QVERIFY(::testing::recorded(*m_server, "/rest/v1/photos").isEmpty() ||
                ::testing::recorded(*m_server, "/rest/v1/photos").last().method != "DELETE");

        // Forgets the failed attempt, whose own tag DELETE would otherwise appear in the list
        // compared below.
        m_server->clearRequests();
        await(m_repo->deletePhoto(*id));
        QList<QString> deletes;
        for (const auto &r : ::testing::recorded(*m_server, "/rest/v1/"))
            if (r.method == "DELETE")
                deletes << r.path + "?" + r.query;
        // Exactly two deletes, tags before photo, each limited to this photo's id. The same call
        // works after a failed attempt, so a user can simply try again.
        QCOMPARE(deletes, QList<QString>({"/rest/v1/photo_child_tags?photo_id=eq." + *id, "/rest/v1/photos?id=eq." + *id}));
        QCOMPARE(countOf("photos", "id", *id), 0);
        QCOMPARE(countOf("photo_child_tags", "photo_id", *id), 0);
#endif
    }
};

// Supplies the application object whose event loop the network calls and signal waits run on. The
// moc file is included after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPhotoRepository)
#include "tst_photo_repository.moc"

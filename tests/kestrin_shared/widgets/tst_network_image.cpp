// The network image cache and KestrinNetworkImage against the stand-in's
// photos function: pictures of storage keys are kept by key (two signed
// addresses of one key download once), overlapping loads share one request,
// downloads keep to their limit, and the view shows loading, ready and broken.
#include "photos_function_fixture.h"

#include "qml_test_environment.h"
#include "test_waits.h"
#include "widgets/network_image_cache.h"
#include "widgets/network_image_loader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace kestrin;
using testing::await;

namespace {

constexpr const char *kObjectPath = "/functions/v1/photos/object/";

QString pngBase64(const QSize &size, const QColor &colour) {
    // The format has no alpha, and PNG loses nothing, so tests can compare a downloaded pixel with
    // the exact colour stored here.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

template<class T>
T *child(QObject *root, const char *name) {
    // Searches the whole tree below root by object name and returns null when no child has both
    // that name and the type T.
    return root->findChild<T *>(QLatin1String(name));
}

} // namespace

class TestNetworkImage : public QObject {
    Q_OBJECT

#if KESTRIN_HAVE_STANDIN
    testing::PhotosFunctionFixture m_photos;
    // Declared after m_photos and therefore destroyed before it, so the views are gone before the
    // server they load from.
    std::unique_ptr<test::QmlTestEnvironment> m_env;

    // The two counters read the server's own record, so they show what was really sent and not
    // what the client believes. The numbers run since the record was last cleared, which is why
    // some tests call clearRequests() after their preparations.
    int signings() const { return m_photos.requests("POST", "/functions/v1/photos"); }
    int downloads() const { return m_photos.requests("GET", kObjectPath); }
    QUrl signedUrl(const QString &key) const { return m_photos.signedUrl(key); }
    // Puts a plain 48 × 32 picture under the key. Storing the same key again replaces the object,
    // while the photos row is inserted only if none has the key yet; that is why the key is bound
    // twice in the second statement.
    void storeObject(const QString &key, const QColor &colour) {
        m_photos.server->store().exec("INSERT OR REPLACE INTO storage_objects (key, content_type, data_base64) VALUES (?, ?, ?)",
                               {key, QStringLiteral("image/png"), pngBase64(QSize(48, 32), colour)});
        // A picture is signed through the school's photo that shows it.
        m_photos.server->store().exec("INSERT INTO photos (school_id, r2_key) SELECT ?, ? WHERE NOT EXISTS "
                                      "(SELECT 1 FROM photos WHERE r2_key = ?)",
                                      {QString::fromLatin1(testing::StandinServer::kDemoSchoolId), key, key});
    }
    // Creates the view with its properties already given. On failure it prints the QML warnings
    // and returns null, which callers check with QVERIFY.
    QObject *networkImage(const QVariantMap &props) {
        QObject *item = m_env->create(QUrl("qrc:/Kestrin/Shared/src/widgets/KestrinNetworkImage.qml"), props);
        if (!item)
            qWarning() << m_env->warnings();
        return item;
    }
    // The view exposes its loader as a property. The result is null if the property does not hold
    // a NetworkImageLoader.
    static NetworkImageLoader *loader(QObject *item) {
        return item->property("loader").value<NetworkImageLoader *>();
    }
#endif

private slots:
    void initTestCase() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        QVERIFY(m_photos.start());
        // The signing delay of 300 ms in loadingStates() has to stay below this limit, or that
        // view would end up broken instead of ready.
        NetworkImageCache::instance().setSigningTimeoutMs(1000);
        m_env = std::make_unique<test::QmlTestEnvironment>();
#endif
    }

    void init() {
#if KESTRIN_HAVE_STANDIN
        // Without a running server there is nothing to reset, and m_env may not have been created.
        if (!m_photos.server)
            return;
        // The tests rely on starting without pictures from earlier ones. The "function error" row,
        // for example, expects painting.png to be broken although the "photo key" row has loaded
        // it before.
        m_photos.reset();
        // downloadsKeepToTheLimit() lowers the limit on the shared cache, so it is set anew before
        // each test.
        NetworkImageCache::instance().setMaxConcurrentDownloads(4);
        m_env->clearWarnings();
#endif
    }

    // Signed addresses change with every signing; the picture is kept under
    // its key, so a second address of the key downloads nothing.
    void twoSignedAddressesOfOneKeyDownloadOnce() {
#if KESTRIN_HAVE_STANDIN
        const QString key = "photos/5c4f2a10-0000-4000-8000-000000000001/garden.png";
        const QUrl first = signedUrl(key);
        QUrl second = first;
        KESTRIN_TRY_VERIFY((second = signedUrl(key)) != first);  // the expiry moves each second
        // Drops whatever requests making the two addresses has caused, so that the counts below
        // start at zero.
        m_photos.server->clearRequests();
        NetworkImageCache &cache = NetworkImageCache::instance();

        const StoredImageResult a = await(cache.fetchStoredFrom(key, first));
        QVERIFY2(a.ok(), qPrintable(a.error));
        // The second address differs from the first, yet the key is already in the cache. The
        // result therefore carries the first address, and the download count stays at 1.
        const StoredImageResult b = await(cache.fetchStoredFrom(key, second));
        QVERIFY(b.ok());
        QCOMPARE(downloads(), 1);
        QCOMPARE(b.address, first);  // the address the kept picture came from
        // Asking by key needs neither a signing nor a download.
        const StoredImageResult c = await(cache.fetchStored(key, StorageSigning::Photo));
        QVERIFY(c.ok());
        QCOMPARE(signings(), 0);
        QCOMPARE(downloads(), 1);
        QCOMPARE(cache.imageForKey(key).size(), QSize(240, 180));
        // Nothing is kept under either signed address.
        QVERIFY(!cache.contains(first));
        QVERIFY(!cache.contains(second));
#endif
    }

    // Views of one key that load at the same time share one signing and one download.
    void overlappingLoadsShareOneRequest() {
#if KESTRIN_HAVE_STANDIN
        kestrin::standin::Fault slow;
        // The delay keeps the first download open while the other views are created, so the loads
        // really overlap. Without it the later views might simply find a finished picture.
        slow.delayMs = 200;
        m_photos.server->injectFault("GET", kObjectPath, slow);
        QList<QObject *> views;
        for (int i = 0; i < 3; ++i) {
            views << networkImage({{"storageKey", "photos/5c4f2a10-0000-4000-8000-000000000001/sandpit.png"}, {"width", 80}, {"height", 80}});
            QVERIFY(views.last());
        }
        for (QObject *view : views) {
            KESTRIN_TRY_COMPARE(loader(view)->status(), NetworkImageLoader::Ready);
            KESTRIN_TRY_VERIFY(child<QQuickItem>(view, "networkImagePhoto")->isVisible());
        }
        // Three views, but one signing and one download: the later ones joined the request under
        // way. The comparison below also expects them all to show the same address.
        QCOMPARE(signings(), 1);
        QCOMPARE(downloads(), 1);
        for (QObject *view : views)
            QCOMPARE(loader(view)->shownUrl(), loader(views.first())->shownUrl());
        QVERIFY2(m_env->warnings().isEmpty(), qPrintable(m_env->warnings().join('\n')));
#endif
    }

    void viewStates_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("avatarKey");
        QTest::addColumn<int>("faultStatus");  // 0: none
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<int>("status");       // NetworkImageLoader::Status at the end
        QTest::addColumn<int>("posts");

        QTest::newRow("photo key") << "photos/5c4f2a10-0000-4000-8000-000000000001/painting.png" << false << 0 << false << int(NetworkImageLoader::Ready) << 1;
        QTest::newRow("avatar key") << "avatars/child/5c4f2a10-0000-4000-8000-0000000000d1.jpg" << true << 0 << false
                                    << int(NetworkImageLoader::Ready) << 1;
        QTest::newRow("unknown key") << "photos/5c4f2a10-0000-4000-8000-000000000001/nothing.png" << false << 0 << false << int(NetworkImageLoader::Broken) << 1;
        QTest::newRow("function error") << "photos/5c4f2a10-0000-4000-8000-000000000001/painting.png" << false << 500 << false
                                        << int(NetworkImageLoader::Broken) << 1;
        // The status is 200, so the reply looks successful and only its unreadable JSON can make
        // the view fail.
        QTest::newRow("malformed reply") << "photos/5c4f2a10-0000-4000-8000-000000000001/painting.png" << false << 200 << true
                                         << int(NetworkImageLoader::Broken) << 1;
        // An empty key is not a failure: the view stays Empty and sends no request, hence 0 posts.
        QTest::newRow("no key") << "" << false << 0 << false << int(NetworkImageLoader::Empty) << 0;
    }

    // What the view draws in each state; a failed key shows the broken icon.
    void viewStates() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(QString, key);
        QFETCH(bool, avatarKey);
        QFETCH(int, faultStatus);
        QFETCH(bool, malformed);
        QFETCH(int, status);
        QFETCH(int, posts);
        // 0 stands for no fault, and the server then answers normally. The fault is put on
        // signing, so a faulty row fails before any picture is downloaded.
        if (faultStatus) {
            kestrin::standin::Fault fault;
            fault.status = faultStatus;
            fault.malformedJson = malformed;
            if (!malformed)
                fault.body = R"({"error":"down"})";
            m_photos.server->injectFault("POST", "/functions/v1/photos", fault);
        }
        QObject *view = networkImage({{"storageKey", key}, {"avatarKey", avatarKey}, {"width", 90}, {"height", 60},
                                      {"radius", 12}});
        QVERIFY(view);
        KESTRIN_TRY_COMPARE(int(loader(view)->status()), status);
        // The final state may be reached before a surplus request goes out. Letting the view
        // settle first makes such a repeat show up in the count.
        m_env->settle(100);
        QCOMPARE(signings(), posts);
        // The row without a key records no request, so there is no first body to read. For the
        // others the action must match the kind of key: avatar_url for avatars, url for photos.
        if (posts) {
            const auto body = nlohmann::ordered_json::parse(testing::recorded(*m_photos.server, "/functions/v1/photos").first().body.toStdString());
            QCOMPARE(QString::fromStdString(body["action"].get<std::string>()), avatarKey ? QString("avatar_url") : QString("url"));
        }
        auto *photo = child<QQuickItem>(view, "networkImagePhoto");
        auto *broken = child<QQuickItem>(view, "networkImageBroken");
        auto *spinner = child<QQuickItem>(view, "networkImageSpinner");
        auto *placeholder = child<QQuickItem>(view, "networkImagePlaceholder");
        const bool ready = status == NetworkImageLoader::Ready;
        const bool failed = status == NetworkImageLoader::Broken;
        // The photo can become visible a little after the loader reports Ready, so this check
        // waits. The ones after it read the state that has then been reached.
        KESTRIN_TRY_COMPARE(photo->isVisible(), ready);
        QCOMPARE(broken->isVisible(), failed);
        QCOMPARE(spinner->isVisible(), false);
        // The placeholder stands wherever there is no picture, thus for an empty key as well as
        // under the broken icon.
        QCOMPARE(placeholder->isVisible(), !ready);
        QCOMPARE(view->property("ready").toBool(), ready);
        QCOMPARE(view->property("broken").toBool(), failed);
        if (failed)
            QVERIFY(!loader(view)->errorString().isEmpty());
        if (ready) {
            QVERIFY(loader(view)->shownUrl().toString().contains(kObjectPath));
            QVERIFY(NetworkImageCache::instance().containsKey(key));
        }
        QVERIFY2(m_env->warnings().isEmpty(), qPrintable(m_env->warnings().join('\n')));
#endif
    }

    // Until the key is signed a spinner turns; while the picture downloads a
    // plain panel stands in its place.
    void loadingStates() {
#if KESTRIN_HAVE_STANDIN
        kestrin::standin::Fault slowSigning;
        slowSigning.delayMs = 300;
        // Only the first signing is slowed; the download has a delay of its own. Each state thus
        // lasts about 300 ms, long enough for the checks to see it.
        slowSigning.times = 1;
        m_photos.server->injectFault("POST", "/functions/v1/photos", slowSigning);
        kestrin::standin::Fault slowDownload;
        slowDownload.delayMs = 300;
        m_photos.server->injectFault("GET", kObjectPath, slowDownload);
        QObject *view = networkImage({{"storageKey", "photos/5c4f2a10-0000-4000-8000-000000000001/garden.png"}, {"width", 80}, {"height", 80}});
        QVERIFY(view);
        // Read without waiting: the loader must already be signing when the view has been created.
        QCOMPARE(loader(view)->status(), NetworkImageLoader::Signing);
        QVERIFY(loader(view)->loading());
        QVERIFY(child<QQuickItem>(view, "networkImageSpinner")->isVisible());
        KESTRIN_TRY_COMPARE(loader(view)->status(), NetworkImageLoader::Downloading);
        QVERIFY(!loader(view)->shownUrl().isEmpty());  // the address is known before the picture
        QVERIFY(!child<QQuickItem>(view, "networkImageSpinner")->isVisible());
        QVERIFY(child<QQuickItem>(view, "networkImagePlaceholder")->isVisible());
        KESTRIN_TRY_COMPARE(loader(view)->status(), NetworkImageLoader::Ready);
        KESTRIN_TRY_VERIFY(child<QQuickItem>(view, "networkImagePhoto")->isVisible());
#endif
    }

    // A view that keeps its spinner on failure, as the gallery's tiles do.
    void brokenCanKeepTheSpinner() {
#if KESTRIN_HAVE_STANDIN
        QObject *view = networkImage({{"storageKey", "photos/5c4f2a10-0000-4000-8000-000000000001/none.png"}, {"showBroken", false}});
        QVERIFY(view);
        // The loader still reports Broken; showBroken only changes what is drawn, with the spinner
        // in place of the icon.
        KESTRIN_TRY_COMPARE(loader(view)->status(), NetworkImageLoader::Broken);
        QVERIFY(child<QQuickItem>(view, "networkImageSpinner")->isVisible());
        QVERIFY(!child<QQuickItem>(view, "networkImageBroken")->isVisible());
#endif
    }

    // A web address is shown as it is: no signing, kept under the address.
    void webAddressNeedsNoSigning() {
#if KESTRIN_HAVE_STANDIN
        // The address comes from the backend itself, which is what allows it to be fetched. An
        // address from elsewhere is refused, as the next test shows.
        const QUrl url = signedUrl("photos/5c4f2a10-0000-4000-8000-000000000001/painting.png");
        m_photos.server->clearRequests();
        QObject *view = networkImage({{"storageKey", url.toString()}, {"circle", true}, {"width", 40}, {"height", 40}});
        QVERIFY(view);
        KESTRIN_TRY_COMPARE(loader(view)->status(), NetworkImageLoader::Ready);
        QCOMPARE(signings(), 0);
        QCOMPARE(loader(view)->shownUrl(), url);
        // Here the address itself is the cache key, whereas a picture loaded by storage key is not
        // found under its address.
        QVERIFY(NetworkImageCache::instance().contains(url));
#endif
    }

    // A web address in the data that is not the backend's is never fetched:
    // whoever wrote it learns nothing of who looks at it.
    void foreignAddressIsNotFetched() {
#if KESTRIN_HAVE_STANDIN
        QTcpServer elsewhere;
        // Port 0 lets the system choose a free port, which serverPort() gives back when the
        // address is built.
        QVERIFY(elsewhere.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        // Counts connections and not requests, so even one opened without asking for anything
        // would fail the test. The loop takes all pending ones, since several may be waiting when
        // the slot runs.
        connect(&elsewhere, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = elsewhere.nextPendingConnection()) {
                ++connections;
                socket->deleteLater();
            }
        });
        const QString url = QStringLiteral("http://127.0.0.1:%1/track.png?who=admin").arg(elsewhere.serverPort());
        m_photos.server->clearRequests();
        QObject *view = networkImage({{"storageKey", url}, {"width", 40}, {"height", 40}});
        QVERIFY(view);
        KESTRIN_TRY_COMPARE(loader(view)->status(), NetworkImageLoader::Broken);
        // Broken may be reported before a stray connection arrives, so the test waits a little
        // longer before it expects none.
        m_env->settle(200);
        QCOMPARE(connections, 0);
        QCOMPARE(signings(), 0);
        QVERIFY(!NetworkImageCache::instance().contains(QUrl(url)));
#endif
    }

    // An address belongs to the backend only if scheme, host and port all agree and it carries no
    // user info. The path plays no part in these rows.
    void backendAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("fetched");
        const QString local = QStringLiteral("http://127.0.0.1:54321");
        QTest::newRow("the backend's") << "http://127.0.0.1:54321/storage/v1/object/public/a.png" << local << true;
        QTest::newRow("another port") << "http://127.0.0.1:54322/a.png" << local << false;
        QTest::newRow("another host") << "http://tracker.example/a.png" << local << false;
        QTest::newRow("another scheme") << "https://127.0.0.1:54321/a.png" << local << false;
        QTest::newRow("user info") << "http://me@127.0.0.1:54321/a.png" << local << false;
        // Port 443 is the default for https, so writing it out or leaving it off names the same
        // place.
        QTest::newRow("default port") << "https://school.example.org:443/a.png" << "https://school.example.org" << true;
        QTest::newRow("host case") << "https://SCHOOL.example.org/a.png" << "https://school.example.org" << true;
        // This address begins with the backend's whole text, so comparing prefixes would accept
        // it; the host has to be compared as a whole.
        QTest::newRow("look-alike host") << "https://school.example.org.evil.test/a.png" << "https://school.example.org"
                                         << false;
        QTest::newRow("not a web address") << "file:///etc/passwd" << "https://school.example.org" << false;
        // With no backend set, nothing can match, and even an ordinary https address is refused.
        QTest::newRow("no backend") << "https://school.example.org/a.png" << "" << false;
    }
    void backendAddresses() {
        QFETCH(QString, url);
        QFETCH(QString, backend);
        QFETCH(bool, fetched);
        QCOMPARE(isBackendAddress(QUrl(url), backend), fetched);
    }

    // Never more downloads at once than the limit; the others wait their turn.
    void downloadsKeepToTheLimit() {
#if KESTRIN_HAVE_STANDIN
        // Each key gets a colour of its own, so the last check can tell whether a picture ended up
        // under the wrong key.
        const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
        QStringList keys;
        for (int i = 0; i < colours.size(); ++i) {
            keys << QStringLiteral("photos/%1/limit-%2.png").arg(QLatin1String(testing::StandinServer::kDemoSchoolId)).arg(i);
            storeObject(keys.last(), colours[i]);
        }
        NetworkImageCache &cache = NetworkImageCache::instance();
        cache.setMaxConcurrentDownloads(2);
        kestrin::standin::Fault slow;
        slow.delayMs = 250;
        m_photos.server->injectFault("GET", kObjectPath, slow);

        // At every moment: downloads the server received minus those the
        // client finished, never above the limit.
        int finished = 0;
        int peak = 0;
        bool overLimit = false;
        auto check = [&] {
            const int inFlight = downloads() - finished;
            peak = qMax(peak, inFlight);
            // The limit is watched from two sides: requests seen by the server and the cache's own
            // count. The flag stays set once raised, so a short excess between two checks of the
            // result is not lost.
            overLimit = overLimit || inFlight > 2 || cache.downloadsInFlight() > 2;
        };
        const auto watching = connect(&cache, &NetworkImageCache::downloadFinished, this, [&] {
            // The check comes before the count goes up, so the download that is just ending is
            // still counted as in flight.
            check();
            ++finished;
        });
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, check);
        // Polling every 5 ms also catches moments at which no download finishes, above all the
        // start.
        poll.start(5);

        // Six downloads, two at a time, make three turns of 250 ms, or 750 ms. The check at the
        // end allows 50 ms less, so anything under 700 ms means that more ran at once.
        QElapsedTimer clock;
        clock.start();
        // Only successful loads are added. A failed one leaves the sum short of six, and the wait
        // below then runs out and fails the test.
        int loaded = 0;
        for (const QString &key : keys)
            whenDone<StoredImageResult>(
                cache.fetchStored(key, StorageSigning::Photo), [&](StoredImageResult r) { loaded += r.ok(); },
                [](std::exception_ptr) {});
        KESTRIN_TRY_COMPARE(loaded, keys.size());
        poll.stop();
        // The cache lives on after this test, while the lambda refers to local variables, so the
        // connection must not outlast them.
        disconnect(watching);
        QVERIFY(!overLimit);
        // Exactly 2, not merely at most 2: a cache that loaded one picture after the other would
        // keep to the limit but fail here.
        QCOMPARE(peak, 2);
        QCOMPARE(downloads(), keys.size());
        // Three turns of two, each waiting for the server.
        QVERIFY2(clock.elapsed() >= 3 * 250 - 50, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(cache.downloadsInFlight(), 0);
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(cache.imageForKey(keys[i]).pixelColor(4, 4), colours[i]);
#endif
    }

    // A key whose stored object was replaced downloads again, and the view's
    // source changes so that it does not keep the older picture.
    void refreshAfterReplacement() {
#if KESTRIN_HAVE_STANDIN
        const QString key = QStringLiteral("photos/%1/replace.png").arg(QLatin1String(testing::StandinServer::kDemoSchoolId));
        storeObject(key, Qt::red);
        QObject *view = networkImage({{"storageKey", key}, {"width", 50}, {"height", 50}});
        QVERIFY(view);
        KESTRIN_TRY_COMPARE(loader(view)->status(), NetworkImageLoader::Ready);
        // Kept for comparison: the key stays the same after the replacement, so only a different
        // source makes the view drop the older picture.
        const QUrl before = loader(view)->imageSource();
        m_photos.server->store().exec("UPDATE storage_objects SET data_base64 = ? WHERE key = ?",
                               {pngBase64(QSize(48, 32), Qt::blue), key});
        loader(view)->refresh();
        KESTRIN_TRY_COMPARE(loader(view)->status(), NetworkImageLoader::Ready);
        // Ready by itself could still belong to the first load. The changed source shows that the
        // second has arrived, and only then are the downloads and the pixel checked.
        KESTRIN_TRY_VERIFY(loader(view)->imageSource() != before);
        QCOMPARE(downloads(), 2);
        QCOMPARE(NetworkImageCache::instance().imageForKey(key).pixelColor(4, 4), QColor(Qt::blue));
#endif
    }

    // A downloaded picture is named by its first bytes, so that only its own
    // format's reader loads; anything else is left for the reader to find.
    void pictureFormats_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        // Encodes a small real picture, so that the JPEG and PNG rows test what Qt itself writes
        // and not a hand-made beginning.
        const auto encoded = [](const char *format) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        QTest::newRow("jpeg") << encoded("JPEG") << QByteArray("jpeg");
        QTest::newRow("png") << encoded("PNG") << QByteArray("png");
        QTest::newRow("gif 89a") << QByteArray("GIF89a\x08\x00\x08\x00") << QByteArray("gif");
        QTest::newRow("gif 87a") << QByteArray("GIF87a\x08\x00\x08\x00") << QByteArray("gif");
        // The length is given because the text contains zero bytes, at the first of which
        // QByteArray would otherwise stop. This row and the next share their first eight bytes, so
        // the format can only be told from what follows them.
        QTest::newRow("webp") << QByteArray("RIFF\x24\x00\x00\x00WEBPVP8 ", 16) << QByteArray("webp");
        QTest::newRow("other RIFF") << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) << QByteArray();
        // The beginning is right but too short to decide on, so the result is empty, as it is for
        // unknown data.
        QTest::newRow("cut-off jpeg") << QByteArray("\xFF\xD8") << QByteArray();
        QTest::newRow("an HTML page") << QByteArray("<!DOCTYPE html><html>") << QByteArray();
        QTest::newRow("nothing") << QByteArray() << QByteArray();
    }
    void pictureFormats() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QCOMPARE(NetworkImageCache::pictureFormat(bytes), format);
    }

    void shapes_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("cornerClear");

        // An invalid size asks for the picture as it is, 48 × 32. The other rows request a square
        // and must get exactly that size although the picture is wider than high.
        QTest::newRow("plain, native") << int(NetworkImageLoader::Plain) << QSize() << QSize(48, 32) << false;
        QTest::newRow("circle") << int(NetworkImageLoader::Circle) << QSize(20, 20) << QSize(20, 20) << true;
        QTest::newRow("rounded, cover") << int(NetworkImageLoader::Rounded) << QSize(30, 30) << QSize(30, 30) << true;
    }

    // The provider cuts a picture to its view's shape.
    void shapes() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(int, shape);
        QFETCH(QSize, requested);
        QFETCH(QSize, size);
        QFETCH(bool, cornerClear);
        const QString key = QStringLiteral("photos/%1/shape.png").arg(QLatin1String(testing::StandinServer::kDemoSchoolId));
        storeObject(key, Qt::darkGreen);
        // The picture has to be in memory first, because imageForId() does not load anything
        // itself; the last check of this test shows that.
        QVERIFY(await(NetworkImageCache::instance().fetchStored(key, StorageSigning::Photo)).ok());
        const ImageShape imageShape = shape == NetworkImageLoader::Circle    ? ImageShape::circle()
                                      : shape == NetworkImageLoader::Rounded ? ImageShape::rounded(0.25)
                                                                             : ImageShape::plain();
        const QUrl source = NetworkImageCache::sourceForKey(key, imageShape);
        QCOMPARE(source.scheme(), QString("image"));
        // What remains after the scheme and the provider's name is the id, and it carries both the
        // key and the shape.
        const QString id = source.toString().mid(QString("image://kestrin-network-image/").size());
        const QImage image = NetworkImageCache::imageForId(id, requested);
        QCOMPARE(image.size(), size);
        // A cut shape leaves the corner fully transparent, while a plain picture keeps it opaque.
        // The centre must show the stored colour in every shape.
        QCOMPARE(image.pixelColor(0, 0).alpha() == 0, cornerClear);
        QCOMPARE(image.pixelColor(size.width() / 2, size.height() / 2).rgb(), QColor(Qt::darkGreen).rgb());
        // A key that is no longer in memory gives no picture: its view loads it again.
        NetworkImageCache::instance().forgetKey(key);
        QVERIFY(NetworkImageCache::imageForId(id, requested).isNull());
#endif
    }
};

int main(int argc, char **argv) {
    // The application has to exist before the test object and its QML environment are used. Being
    // declared first, it is also destroyed last. The exit code is the number of failed tests, so 0
    // means success.
    QGuiApplication app(argc, argv);
    TestNetworkImage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_network_image.moc"

// The avatar view against the stand-in's photos function: a URL is shown as
// is, a key through avatar_url, failures keep the initials, taps only start
// an upload with a type and an id, and the upload flow with its messages.
#include "photos_function_fixture.h"

#include "qml_test_environment.h"
#include "platform/platform_registry.h"
#include "test_waits.h"
#include "widgets/avatar_controller.h"
#include "widgets/avatar_cropper.h"
#include "widgets/network_image_cache.h"
#include "widgets/photos_function.h"
#include "widgets/snack_bar.h"
#include "theme/kestrin_theme.h"

#include <QGuiApplication>

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrin;
using json = nlohmann::ordered_json;
using testing::await;

namespace {

// Encodes a test picture in memory: blue (20, 40, 200) in the first width/3 columns, orange (240,
// 150, 90) in the rest. A 300 by 200 picture thus has columns 0 to 99 blue. The two fills differ
// most in the blue channel, 200 against 90, which is what the upload test looks at after a JPEG
// round trip.
QByteArray imageBytes(const QSize &size, const char *format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(240, 150, 90));
    // A band on the left third, so a crop shows where it was taken from.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 3; ++x)
            image.setPixelColor(x, y, QColor(20, 40, 200));
    QByteArray bytes;
    // The buffer writes straight into bytes, so the return value holds the whole encoded file
    // without a temporary file on disk.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Finds an object by name and type, the root included. findChild looks at descendants and not at
// the object it is called on, so the root is tested first; a root with the right name but another
// type falls through to the search. The result is null when nothing matches, and most callers here
// use it unchecked, so a missing item ends in a crash and not in a failed check.
template<class T>
T *child(QObject *root, const char *name) {
    if (root->objectName() == QLatin1String(name))
        if (auto *t = qobject_cast<T *>(root))
            return t;
    return root->findChild<T *>(QLatin1String(name));
}

// A Popup is no item: find it by object name among the avatar's children.
QObject *popup(QObject *avatar, const char *name) { return avatar->findChild<QObject *>(QLatin1String(name)); }

// An entry of the source sheet's content (made afresh at each opening).
QQuickItem *sheetEntry(QObject *sheet, const char *name) {
    // contentObject is null while the sheet has no content, so an entry can be looked up once the
    // sheet has been opened. Pointers from here should not be kept across a closing and a new
    // opening.
    auto *content = sheet->property("contentObject").value<QObject *>();
    return content ? content->findChild<QQuickItem *>(QLatin1String(name)) : nullptr;
}

// Clicks through the window, so the event takes the normal delivery path and lands on whatever
// item is on top at that point. The item's centre is mapped to scene coordinates, which are the
// window's; the item needs its final size and place before the call.
void clickCentre(QQuickWindow &window, QQuickItem *item) {
    QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

class TestKestrinAvatar : public QObject {
    Q_OBJECT

#if KESTRIN_HAVE_STANDIN
    testing::PhotosFunctionFixture m_photos;
    // Declared after m_photos, so it is destroyed first: the QML side goes while the server
    // fixture still exists.
    std::unique_ptr<test::QmlTestEnvironment> m_env;
    QTemporaryDir m_dir;
    // The id whose avatar the upload tests may replace. The refused row in uploadFailures_data
    // uses a different one.
    QString m_teacherId = testing::StandinServer::kDemoTeacherId;

    // Makes one avatar with its initial properties. When the QML can't be created the result is
    // null and the warnings are printed, so each caller checks the pointer and the log gives the
    // reason.
    QObject *avatar(const QVariantMap &props) {
        QObject *item = m_env->create(QUrl("qrc:/Kestrin/Shared/src/widgets/KestrinAvatar.qml"), props);
        if (!item)
            qWarning() << m_env->warnings();
        return item;
    }
    // The controller is read from the view's property, which gives the tests its state (shownUrl,
    // imageSource, uploading) beside what the items show. The result is null if the property holds
    // another type, and callers use it unchecked.
    KestrinAvatarController *logic(QObject *avatar) {
        return avatar->property("controller").value<KestrinAvatarController *>();
    }
    // The body of the first POST to the function; pictures of earlier views
    // may still be loading from the same path over GET.
    QByteArray firstPostBody() const {
        for (const auto &r : testing::recorded(*m_photos.server, "/functions/v1/photos"))
            if (r.method == "POST")
                return r.body;
        // An empty body is not valid JSON and json::parse would throw on it, so callers first make
        // sure that a POST has been recorded.
        return {};
    }
    // Counts key lookups and uploads together, since both are a POST to the same path. Tests that
    // expect 0 therefore rule out both.
    int functionPosts() const { return m_photos.requests("POST", "/functions/v1/photos"); }
    QString signedUrl(const QString &key) const { return m_photos.signedUrl(key, true).toString(); }
#endif

private slots:
    void initTestCase() {
        REQUIRE_STANDIN();
#if KESTRIN_HAVE_STANDIN
        QVERIFY(m_photos.start());
        // Both limits lie below the 4000 ms delay of the "timeout" row in uploadFailures_data, so
        // there the client gives up before the server answers. Raising either above that delay can
        // turn the row into a successful upload.
        KestrinAvatarController::setTimeouts(2000, 1000);
        m_env = std::make_unique<test::QmlTestEnvironment>();
#endif
    }

    void init() {
#if KESTRIN_HAVE_STANDIN
        // Without a server there is neither a fixture to reset nor an environment to settle, as
        // initTestCase makes m_env after the start.
        if (!m_photos.server)
            return;
        // Pictures the previous row's views still load finish first: on a busy
        // machine they would otherwise land in this row.
        m_env->settle(200);
        // The order matters. The first settle drains old work, the reset then clears what that
        // work left on the server, and the warnings are dropped last so that messages from either
        // wait are not blamed on the coming row.
        m_photos.reset();
        m_env->settle(50);
        m_env->clearWarnings();
#endif
    }

    // A full URL is shown as it is: no request to the function.
    void httpValueNeedsNoRequest() {
#if KESTRIN_HAVE_STANDIN
        const QString url = signedUrl("avatars/child/5c4f2a10-0000-4000-8000-0000000000d1.jpg");
        // Cleared after signedUrl and before the view exists, so a request made while getting the
        // address stays out of the count below.
        m_photos.server->clearRequests();
        QObject *view = avatar({{"avatarUrl", url}, {"initials", "AD"}, {"radius", 24}});
        QVERIFY(view);
        // A full address is taken over at once, so this needs no wait. The picture behind it is
        // loaded later, which is why imageSource is waited for.
        QCOMPARE(logic(view)->shownUrl(), QUrl(url));
        KESTRIN_TRY_VERIFY(!logic(view)->imageSource().isEmpty());
        QCOMPARE(functionPosts(), 0);
        KESTRIN_TRY_VERIFY(child<QQuickItem>(view, "avatarPhoto")->isVisible());
        QVERIFY(!child<QQuickItem>(view, "avatarInitials")->isVisible());
        // The picture came from the network once, and is kept.
        QVERIFY(NetworkImageCache::instance().contains(QUrl(url)));
#endif
    }

    void keyResolution_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("faultStatus");  // 0: none
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("posts");

        // In the columns after the key, the first row reads: no fault, well-formed reply, picture
        // shown, one POST. The 404 row injects no fault either; the server's own answer for a key
        // it does not hold is what is tested.
        QTest::newRow("stored key resolves") << "avatars/user/5c4f2a10-0000-4000-8000-0000000000a1.jpg" << 0 << false
                                             << true << 1;
        QTest::newRow("unknown key (404)") << "avatars/user/nobody.jpg" << 0 << false << false << 1;
        QTest::newRow("server error") << "avatars/user/5c4f2a10-0000-4000-8000-0000000000a1.jpg" << 500 << false
                                      << false << 1;
        // Status 200 with a broken body, so the status alone can't decide whether the lookup
        // worked.
        QTest::newRow("malformed reply") << "avatars/user/5c4f2a10-0000-4000-8000-0000000000a1.jpg" << 200 << true
                                         << false << 1;
        // An empty value must not reach the function at all, hence 0 posts.
        QTest::newRow("no value") << "" << 0 << false << false << 0;
    }

    void keyResolution() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(QString, key);
        QFETCH(int, faultStatus);
        QFETCH(bool, malformed);
        QFETCH(bool, shown);
        QFETCH(int, posts);
        // The fault is in place before the view is made, because the lookup starts as soon as
        // avatarUrl is set.
        if (faultStatus) {
            kestrin::standin::Fault fault;
            fault.status = faultStatus;
            if (!malformed)
                fault.body = R"({"error":"down"})";
            fault.malformedJson = malformed;
            m_photos.server->injectFault("POST", "/functions/v1/photos", fault);
        }
        // Besides keeping the message out of the log, ignoreMessage makes the row fail if no such
        // message arrives, so the row also checks that the parse error is reported.
        if (malformed)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Avatar URL error: "));
        QObject *view = avatar({{"avatarUrl", key}, {"initials", "HV"}, {"radius", 24}});
        QVERIFY(view);
        // For the row with 0 posts this passes at once. For the others it waits until the request
        // has been recorded, which firstPostBody needs.
        KESTRIN_TRY_COMPARE(functionPosts(), posts);
        if (posts) {
            const json body = json::parse(firstPostBody().toStdString());
            // Parsing and dumping again evens out white space but keeps the order of the keys, as
            // ordered_json does. The body must match the one from avatarUrlBody in keys, values
            // and order.
            QCOMPARE(QString::fromStdString(body.dump()),
                     QString::fromStdString(photos_function::avatarUrlBody(key, m_photos.accessToken()).dump()));
        }
        if (shown) {
            KESTRIN_TRY_VERIFY(!logic(view)->imageSource().isEmpty());
            // The key itself is not shown as an address: it has been replaced by one that points
            // at the function's object path.
            QVERIFY(logic(view)->shownUrl().toString().contains("/functions/v1/photos/object/"));
            KESTRIN_TRY_VERIFY(child<QQuickItem>(view, "avatarPhoto")->isVisible());
        } else {
            // The initials are visible from the start, so the checks below would pass before the
            // reply came. The wait gives a failed lookup time to do damage.
            m_env->settle(200);
            QVERIFY(logic(view)->shownUrl().isEmpty());
            QVERIFY(child<QQuickItem>(view, "avatarInitials")->isVisible());
            QCOMPARE(child<QQuickItem>(view, "avatarInitials")->property("text").toString(), QString("HV"));
        }
        QVERIFY2(m_env->warnings().isEmpty(), qPrintable(m_env->warnings().join('\n')));
#endif
    }

    // An avatar given another value (a row or an editor reused for the next
    // person) shows that value's picture or the initials, never the picture
    // it showed before: no value, a key the function does not know, and an
    // address of another site all show the initials; another stored key
    // shows its own picture.
    void anotherValueDropsThePreviousPicture_data() {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no value") << "" << false;
        QTest::newRow("unknown key") << "avatars/user/nobody.jpg" << false;
        QTest::newRow("another site") << "https://pictures.example.com/a.jpg" << false;
        QTest::newRow("another stored key") << "avatars/child/5c4f2a10-0000-4000-8000-0000000000d1.jpg" << true;
    }
    void anotherValueDropsThePreviousPicture() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(QString, next);
        QFETCH(bool, shown);
        const QString first = QStringLiteral("avatars/user/5c4f2a10-0000-4000-8000-0000000000a1.jpg");
        QObject *view = avatar({{"avatarUrl", first}, {"initials", "HV"}, {"radius", 24}});
        QVERIFY(view);
        KESTRIN_TRY_VERIFY(child<QQuickItem>(view, "avatarPhoto")->isVisible());
        // Kept for the row with another stored key: there imageSource is non-empty before the
        // change as well, so only a different value proves that the new picture came in.
        const QUrl firstSource = logic(view)->imageSource();
        QVERIFY(logic(view)->shownUrl().toString().contains(QStringLiteral("5c4f2a10-0000-4000-8000-0000000000a1")));

        // The initials change along with the value, so the last check can tell the next person's
        // initials, ZN, from the HV of the first.
        view->setProperty("initials", QStringLiteral("ZN"));
        view->setProperty("avatarUrl", next);
        if (shown) {
            // The stored keys differ in the end of the id, a1 for the first and d1 for the next,
            // so this can't be met by the address still shown from before.
            KESTRIN_TRY_VERIFY(logic(view)->shownUrl().toString().contains(QStringLiteral("0000000000d1")));
            KESTRIN_TRY_VERIFY(!logic(view)->imageSource().isEmpty() && logic(view)->imageSource() != firstSource);
            KESTRIN_TRY_VERIFY(child<QQuickItem>(view, "avatarPhoto")->isVisible());
        } else {
            KESTRIN_TRY_VERIFY(child<QQuickItem>(view, "avatarInitials")->isVisible());
            m_env->settle(300); // a resolution still on its way changes nothing
            // Both addresses must be empty as well as the item hidden. A leftover imageSource
            // would bring the old face back as soon as the photo item became visible again.
            QVERIFY(logic(view)->imageSource().isEmpty());
            QVERIFY(logic(view)->shownUrl().isEmpty());
            QVERIFY(!child<QQuickItem>(view, "avatarPhoto")->isVisible());
            QVERIFY(child<QQuickItem>(view, "avatarInitials")->isVisible());
            QCOMPARE(child<QQuickItem>(view, "avatarInitials")->property("text").toString(), QString("ZN"));
        }
        QVERIFY2(m_env->warnings().isEmpty(), qPrintable(m_env->warnings().join('\n')));
#endif
    }

    void taps_data() {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<bool>("opens");

        // The badge follows editable alone, while opening needs editable, a type and an id
        // together. That is why the two middle rows show a badge and still open nothing.
        QTest::newRow("read-only") << false << "user" << "u-1" << false << false;
        QTest::newRow("editable, no type") << true << "" << "u-1" << true << false;
        QTest::newRow("editable, no id") << true << "child" << "" << true << false;
        QTest::newRow("editable with type and id") << true << "child" << "c-1" << true << true;
    }

    void taps() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(bool, editable);
        QFETCH(QString, type);
        QFETCH(QString, id);
        QFETCH(bool, badge);
        QFETCH(bool, opens);
        auto *view = qobject_cast<QQuickItem *>(avatar(
            {{"initials", "TM"}, {"radius", 44}, {"editable", editable}, {"uploadType", type}, {"targetId", id}}));
        QVERIFY(view);
        m_env->window().show();
        m_env->settle(500); // popups of earlier views finish closing
        auto *badgeItem = child<QQuickItem>(view, "avatarBadge");
        // The badge may be missing altogether or present and hidden; both count as no badge.
        QCOMPARE(badgeItem && badgeItem->isVisible(), badge);
        clickCentre(m_env->window(), view);
        m_env->settle(300);
        // The editing parts are made by a tap that starts an edit, and only then.
        QObject *sheet = popup(view, "avatarSourceSheet");
        // For the rows that open nothing, the sheet must not even exist, which is stricter than
        // being closed.
        QCOMPARE(sheet != nullptr, opens);
        if (opens) {
            // The shared bottom sheet, not a private copy of one.
            QVERIFY(sheet->property("controller").value<QObject *>());
            // A popup is visible from the start of its opening animation and opened once that has
            // ended, so either one will do after the short wait.
            QVERIFY(sheet->property("opened").toBool() || sheet->property("visible").toBool());
            QVERIFY2(m_env->warnings().isEmpty(), qPrintable(m_env->warnings().join('\n')));
            // No camera on this machine: the gallery row only.
            QVERIFY(!sheetEntry(sheet, "avatarTakePhoto")->isVisible());
            QVERIFY(sheetEntry(sheet, "avatarChooseFromGallery")->isVisible());
            // The sheet is closed before the row ends, since a popup left open in the shared
            // window could take the click of the next row.
            QMetaObject::invokeMethod(sheet, "dismiss");
            KESTRIN_TRY_VERIFY(!sheet->property("visible").toBool());
        }
        // Holds for the opening row too: showing the sheet and dismissing it sends nothing.
        QCOMPARE(functionPosts(), 0);
#endif
    }

    // An avatar that only shows a picture holds none of the editing parts;
    // an editable one adds its badge and tap, and the rest at the first edit.
    void shownAvatarIsLight() {
#if KESTRIN_HAVE_STANDIN
        QObject *shown = avatar({{"initials", "AD"}, {"radius", 24}});
        QVERIFY(shown);
        QObject *editable = avatar({{"initials", "TM"}, {"radius", 44}, {"editable", true}, {"uploadType", "user"},
                                    {"targetId", m_teacherId}});
        QVERIFY(editable);
        for (const char *name : {"avatarSourceSheet", "avatarCropDialog", "avatarProgress", "avatarBadge",
                                 "avatarTapArea"})
            QVERIFY2(!shown->findChild<QObject *>(QLatin1String(name)), name);
        // findChildren is recursive, so this bounds the whole object tree of a plain avatar, in
        // which lists pay for each row. A new helper object inside the view counts against the 12.
        QVERIFY(shown->findChildren<QObject *>().size() <= 12);
        QVERIFY(child<QQuickItem>(shown, "avatarInitials")->isVisible());
        QVERIFY(child<QQuickItem>(editable, "avatarBadge"));
        QVERIFY(child<QQuickItem>(editable, "avatarTapArea"));
        for (const char *name : {"avatarSourceSheet", "avatarCropDialog", "avatarProgress"})
            QVERIFY2(!editable->findChild<QObject *>(QLatin1String(name)), name);
        // Made when asked for, once.
        QVariant parts;
        // The result comes back as a QVariant, the type in which an untyped QML function takes and
        // returns values; another type in Q_RETURN_ARG would not match it.
        QVERIFY(QMetaObject::invokeMethod(editable, "editingParts", Q_RETURN_ARG(QVariant, parts)));
        QVERIFY(popup(editable, "avatarSourceSheet"));
        QVERIFY(popup(editable, "avatarCropDialog"));
        QVariant again;
        QVERIFY(QMetaObject::invokeMethod(editable, "editingParts", Q_RETURN_ARG(QVariant, again)));
        // Comparing the pointers shows that the second call returned the existing object, and the
        // count below that no second sheet was left beside it.
        QCOMPARE(again.value<QObject *>(), parts.value<QObject *>());
        QCOMPARE(editable->findChildren<QObject *>(QStringLiteral("avatarSourceSheet")).size(), 1);
        QVERIFY2(m_env->warnings().isEmpty(), qPrintable(m_env->warnings().join('\n')));
#endif
    }

    // Where the platform has a camera, the sheet offers it; its photo goes
    // to the crop step.
    void cameraWhereThereIsOne() {
#if KESTRIN_HAVE_STANDIN
        // A picker that answers at once with a prepared file. The coroutine has no co_await, so it
        // finishes without waiting, and taken counts how often the view asked.
        struct FakeCamera : ImagePicker {
            QString file;
            int taken = 0;
            bool hasCamera() const override { return true; }
            QCoro::Task<std::optional<QString>> takePhoto() override {
                ++taken;
                co_return file;
            }
        };
        auto camera = std::make_shared<FakeCamera>();
        // The extension is needed here, since QImage::save picks its format from the file name
        // when none is given.
        camera->file = m_dir.filePath("camera.png");
        QVERIFY(QImage::fromData(imageBytes(QSize(120, 90))).save(camera->file));
        PlatformRegistry registry;
        registry.publish<ImagePicker>(camera);
        PlatformRegistry *previous = PlatformRegistry::current();
        // Set before the view is made, so the view finds the camera whenever it asks for it.
        PlatformRegistry::setCurrent(&registry);
        // QVERIFY returns from the function on failure, so the old registry has to be put back by
        // a guard. The guard is declared after registry and so runs before registry is destroyed,
        // which keeps the current pointer from dangling.
        auto restore = qScopeGuard([previous] { PlatformRegistry::setCurrent(previous); });

        auto *view = qobject_cast<QQuickItem *>(
            avatar({{"initials", "TM"}, {"radius", 44}, {"editable", true}, {"uploadType", "user"}, {"targetId", m_teacherId}}));
        QVERIFY(view);
        m_env->window().show();
        m_env->settle(500); // popups of earlier views finish closing
        clickCentre(m_env->window(), view);
        QObject *sheet = popup(view, "avatarSourceSheet");
        KESTRIN_TRY_VERIFY(sheet->property("opened").toBool());
        auto *take = sheetEntry(sheet, "avatarTakePhoto");
        QVERIFY(take);
        QVERIFY(logic(view)->hasCamera());
        QVERIFY(take->isVisible());
        clickCentre(m_env->window(), take);
        KESTRIN_TRY_COMPARE(camera->taken, 1);
        KESTRIN_TRY_VERIFY(!sheet->property("visible").toBool());
        QObject *crop = popup(view, "avatarCropDialog");
        KESTRIN_TRY_VERIFY(crop->property("opened").toBool());
        // 120 is the width of the picture saved above, so the crop step was opened on the camera's
        // file.
        QCOMPARE(crop->findChild<AvatarCropper *>()->imageWidth(), 120);
        QMetaObject::invokeMethod(crop, "reject");
        m_env->settle(300);
        // Rejecting the crop step ends the edit without an upload.
        QCOMPARE(functionPosts(), 0);
#endif
    }

    // The whole flow on a page: a picked picture, cropped square, uploaded;
    // the message and then the new photo.
    void uploadFlow() {
#if KESTRIN_HAVE_STANDIN
        QVERIFY(m_dir.isValid());
        const QString file = m_dir.filePath("portrait");  // no extension: the type comes from the bytes
        {
            // The inner block closes the file, which writes out buffered bytes before the crop
            // step reads it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(imageBytes(QSize(300, 200)));
        }
        auto *view = qobject_cast<QQuickItem *>(avatar({{"initials", "TM"},
                                                        {"radius", 44},
                                                        {"editable", true},
                                                        {"uploadType", "user"},
                                                        {"targetId", m_teacherId}}));
        QVERIFY(view);
        m_env->window().show();
        m_env->settle();
        // uploaded is declared in QML, so there is no C++ member to point at and the spy needs the
        // string form. It has to exist before accept, or it could miss the signal.
        QSignalSpy uploaded(view, SIGNAL(uploaded()));

        // The gallery's answer opens the crop step.
        QVERIFY(QMetaObject::invokeMethod(view, "editingParts"));
        QObject *crop = popup(view, "avatarCropDialog");
        QVERIFY(crop);
        QVERIFY(QMetaObject::invokeMethod(crop, "openOn", Q_ARG(QVariant, QVariant(QUrl::fromLocalFile(file)))));
        KESTRIN_TRY_VERIFY(crop->property("opened").toBool());
        auto *cropper = crop->findChild<AvatarCropper *>();
        QVERIFY(cropper);
        // The frame gets its size from the dialog's layout, and the pan is limited by the frame
        // and the scale. Panning before there is a frame would have no meaningful edge to stop at.
        KESTRIN_TRY_VERIFY(cropper->frameSize() > 0);
        // The distance is far beyond any possible overhang, so the result does not depend on the
        // frame's size on screen. The pan stops with the picture's left edge on the frame's, and
        // the crop is (0, 0) with side 200 of the 300 by 200 picture.
        cropper->pan(10000, 0);  // all the way to the left edge: the blue band
        QMetaObject::invokeMethod(crop, "accept");

        KESTRIN_TRY_COMPARE(uploaded.count(), 1);
        // The window's shared snack bar tells it, on its own colours.
        SnackBarHost *snack = SnackBarHost::of(view);
        QVERIFY(snack);
        QCOMPARE(snack->text(), QString("Profile photo updated"));
        QVERIFY(!snack->hasBackground());
        KESTRIN_TRY_VERIFY(child<QQuickItem>(view, "avatarPhoto")->isVisible());
        QVERIFY(!logic(view)->uploading());

        // The body of the upload, and what the backend stored: a square JPEG
        // from the left of the picture, under the user's avatar key.
        const json body = json::parse(firstPostBody().toStdString());
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        // ordered_json keeps the order of the body, so this fixes the order of the fields as well
        // as their names.
        QCOMPARE(keys, QStringList({"action", "file_base64", "type", "target_id", "user_token"}));
        QCOMPARE(QString::fromStdString(body["action"].get<std::string>()), QString("avatar_upload"));
        QCOMPARE(QString::fromStdString(body["target_id"].get<std::string>()), m_teacherId);
        const QByteArray sent = QByteArray::fromBase64(QByteArray::fromStdString(body["file_base64"].get<std::string>()));
        // The picked file was a PNG, so jpg here shows that the crop was encoded anew. An
        // unrecognised type becomes an empty string and fails the comparison instead of throwing.
        QCOMPARE(photos_function::imageExtension(sent).value_or(QString()), QString("jpg"));
        QImage square;
        QVERIFY(square.loadFromData(sent));
        QCOMPARE(square.width(), square.height());
        // The side is the shorter edge of the picture, min(300, 200), and not the frame's size on
        // screen: the crop is cut from the picture at its own resolution.
        QCOMPARE(square.width(), 200);
        // The limit of 150 lies between the band's blue value of 200 and the fill's 90, with room
        // for JPEG losses.
        QVERIFY(square.pixelColor(5, 100).blue() > 150);
        const QString key = "avatars/user/" + m_teacherId + ".jpg";
        QVERIFY(logic(view)->shownUrl().toString().contains(key));
        // Read from the server's own store, so the check doesn't depend on what the view believes
        // was saved. The row holds the key, not a signed address.
        const auto profile = m_photos.server->store().query("SELECT avatar_url FROM user_profiles WHERE id = ?", {m_teacherId});
        QCOMPARE(QString::fromStdString(profile.first()["avatar_url"].get<std::string>()), key);
        QVERIFY2(m_env->warnings().isEmpty(), qPrintable(m_env->warnings().join('\n')));
#endif
    }

    void uploadFailures_data() {
        QTest::addColumn<QString>("targetId");
        QTest::addColumn<int>("faultStatus");
        QTest::addColumn<QByteArray>("faultBody");
        QTest::addColumn<int>("delayMs");

        // No fault is injected here; the refusal is the server's own answer to an id that isn't
        // the signed-in user's.
        QTest::newRow("refused: someone else's avatar") << "5c4f2a10-0000-4000-8000-0000000000a1" << 0 << QByteArray() << 0;
        // These two rows answer 200, so the client has to read the body: success must be true and
        // r2_key must be present before it may report an upload.
        QTest::newRow("200 without success") << QString(m_teacherId) << 200 << QByteArray(R"({"success":false})") << 0;
        QTest::newRow("200 without r2_key") << QString(m_teacherId) << 200 << QByteArray(R"({"success":true})") << 0;
        QTest::newRow("timeout") << QString(m_teacherId) << 0 << QByteArray() << 4000;
    }

    // A failed or refused upload says so, and keeps the photo shown.
    void uploadFailures() {
#if KESTRIN_HAVE_STANDIN
        QFETCH(QString, targetId);
        QFETCH(int, faultStatus);
        QFETCH(QByteArray, faultBody);
        QFETCH(int, delayMs);
        // A full address makes no POST when shown, so the injected fault is left for the upload.
        const QString url = signedUrl("photos/5c4f2a10-0000-4000-8000-000000000001/garden.png");
        m_photos.server->clearRequests();
        QObject *view = avatar({{"avatarUrl", url}, {"initials", "TM"}, {"radius", 44}, {"editable", true},
                                {"uploadType", "user"}, {"targetId", targetId}});
        QVERIFY(view);
        KESTRIN_TRY_VERIFY(!logic(view)->imageSource().isEmpty());
        // A delay alone is also a fault, as in the timeout row with status 0. The refused row has
        // neither and goes to the server untouched.
        if (faultStatus || delayMs) {
            kestrin::standin::Fault fault;
            fault.status = faultStatus;
            fault.body = faultBody;
            fault.delayMs = delayMs;
            m_photos.server->injectFault("POST", "/functions/v1/photos", fault);
        }
        QSignalSpy uploaded(view, SIGNAL(uploaded()));
        // Called on the controller directly, past the crop step, since what matters here is how
        // the reply is handled. uploading turns true within the call, before any reply can arrive.
        logic(view)->upload(imageBytes(QSize(40, 40), "JPEG"));
        QVERIFY(logic(view)->uploading());
        // With a photo shown, no progress ring.
        QVERIFY(!child<QQuickItem>(view, "avatarProgress")->isVisible());
        KESTRIN_TRY_VERIFY(!logic(view)->uploading());
        // A failure shows on the avatar's failure colour.
        SnackBarHost *snack = SnackBarHost::of(view);
        QVERIFY(snack);
        QCOMPARE(snack->text(), QString("Failed to upload photo"));
        QVERIFY(snack->hasBackground());
        QCOMPARE(snack->background(), KestrinTheme::instance()->avatar()->failureBackground());
        QCOMPARE(uploaded.count(), 0);
        // The address is the very one given at the start, so a failed upload neither clears the
        // photo nor swaps it.
        QCOMPARE(logic(view)->shownUrl(), QUrl(url));
#endif
    }

    // Without a photo, the initials give way to a progress ring while uploading.
    void progressRingWithoutPhoto() {
#if KESTRIN_HAVE_STANDIN
        QObject *view = avatar({{"initials", "TM"}, {"radius", 44}, {"editable", true}, {"uploadType", "user"},
                                {"targetId", m_teacherId}});
        QVERIFY(view);
        kestrin::standin::Fault fault;
        // Long enough for the checks after the 50 ms settle to fall inside the upload. The fault
        // carries no status or body, and the upload still succeeds after the delay.
        fault.delayMs = 400;
        // Limited to one request, so the delay is spent on the upload and later calls to the same
        // path are not held up.
        fault.times = 1;
        m_photos.server->injectFault("POST", "/functions/v1/photos", fault);
        logic(view)->upload(imageBytes(QSize(40, 40), "JPEG"));
        m_env->settle(50);
        QVERIFY(child<QQuickItem>(view, "avatarProgress")->isVisible());
        QVERIFY(!child<QQuickItem>(view, "avatarInitials")->isVisible());
        KESTRIN_TRY_VERIFY(child<QQuickItem>(view, "avatarPhoto")->isVisible());
        QVERIFY(!child<QQuickItem>(view, "avatarProgress")->isVisible());
#endif
    }
};

// Pictures of the avatar for a look at it (only with KESTRIN_SCREENSHOT_DIR).
class TestAvatarLooks : public QObject {
    Q_OBJECT
private slots:
    void screenshots() {
#if KESTRIN_HAVE_STANDIN
        // Checked before the server starts, so a normal run costs nothing. The directory must
        // exist already, since saving an image does not create it.
        const QString out = qEnvironmentVariable("KESTRIN_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("set KESTRIN_SCREENSHOT_DIR to save pictures");
        testing::StandinServer server;
        server.seedDemo();
        QVERIFY(server.start());
        SupabaseClient client(testing::clientOptions(server, std::make_shared<MemorySecretStore>()));
        await(client.start());
        // Signing in comes before the backend is set: the token function below dereferences the
        // current session, which needs a signed-in user.
        await(client.auth().signInWithPassword("teacher@demo.kestrin.test", server.demoPassword()));
        AvatarBackend backend;
        const KestrinConfig config{server.baseUrl().toString(), server.publishableKey()};
        backend.config = [config] { return config; };
        // The session is read at each call, so a renewed token is picked up. The client is held by
        // reference and must outlive every call, while config is copied.
        backend.accessToken = [&client] { return client.auth().currentSession()->accessToken; };
        setAvatarBackend(backend);

        QTemporaryDir dir;
        const QString page = dir.filePath("AvatarPage.qml");
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"(import QtQuick
import QtQuick.Controls
import Kestrin.Shared
Rectangle {
    width: 640; height: 480
    color: KestrinTheme.page
    Row {
        x: 24; y: 24; spacing: 24
        KestrinAvatar { initials: "AD"; radius: 24 }
        KestrinAvatar { avatarUrl: "avatars/child/5c4f2a10-0000-4000-8000-0000000000d1.jpg"; initials: "AD"; radius: 36 }
        KestrinAvatar { objectName: "editableAvatar"; avatarUrl: "avatars/user/5c4f2a10-0000-4000-8000-0000000000a1.jpg"; initials: "HV"; radius: 44; editable: true; uploadType: "user"; targetId: "x" }
        KestrinAvatar { initials: "TM"; radius: 44; editable: true; uploadType: "user"; targetId: "x" }
    }
})");
        // Closing writes the buffered text out; the views below load the page from disk.
        f.close();
        const QString picture = dir.filePath("picked.png");
        QImage pickedImage = QImage::fromData(imageBytes(QSize(600, 400)));
        QVERIFY(pickedImage.save(picture));

        // Two themes times two languages give four rounds, each with a fresh environment and four
        // pictures: the page, the sheet, the crop step and the message, 16 files in all. The tag
        // keeps their names apart.
        for (bool dark : {false, true}) {
            for (const char *language : {"en", "af"}) {
                test::QmlTestEnvironment env;
                env.setDark(dark);
                env.setLanguage(language);
                env.window().resize(640, 480);
                QObject *root = env.create(QUrl::fromLocalFile(page));
                QVERIFY(root);
                env.window().show();
                // Fixed waits are used in this loop because a picture should show the settled
                // state, with photos loaded and animations over, and no single property tells
                // that.
                QTest::qWait(1200);
                const QString tag = QStringLiteral("%1-%2").arg(dark ? "dark" : "light", language);
                QVERIFY(env.window().grabWindow().save(out + "/avatar-" + tag + ".png"));
                auto *editable = root->findChild<QQuickItem *>("editableAvatar");
                // This tap also makes the sheet and the crop dialog, so the two popup() lookups
                // below depend on it.
                clickCentre(env.window(), editable);
                QTest::qWait(500);
                QVERIFY(env.window().grabWindow().save(out + "/avatar-sheet-" + tag + ".png"));
                QMetaObject::invokeMethod(popup(editable, "avatarSourceSheet"), "dismiss");
                QObject *crop = popup(editable, "avatarCropDialog");
                QMetaObject::invokeMethod(crop, "openOn", Q_ARG(QVariant, QVariant(QUrl::fromLocalFile(picture))));
                QTest::qWait(600);
                QVERIFY(env.window().grabWindow().save(out + "/avatar-crop-" + tag + ".png"));
                QMetaObject::invokeMethod(crop, "reject");
                // Shows the message directly, with no upload having to fail. It comes after the
                // crop step is rejected, so the dialog does not cover it.
                QMetaObject::invokeMethod(editable, "showMessage", Q_ARG(QVariant, "Failed to upload photo"),
                                          Q_ARG(QVariant, true));
                QTest::qWait(500);
                QVERIFY(env.window().grabWindow().save(out + "/avatar-snack-" + tag + ".png"));
            }
        }
#endif
    }
};

// The square crop step.
class TestAvatarCropper : public QObject {
    Q_OBJECT
private slots:
    // Expected crops for a frame of 100, in pixels of the picture. For 400 by 200 the shorter edge
    // fills the frame, so the scale is 0.5 and the picture is 200 wide on screen; centred, it sits
    // at -50, which gives x = 50 / 0.5 = 100 and side 100 / 0.5 = 200.
    void geometry_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<qreal>("panX");
        QTest::addColumn<qreal>("panY");
        QTest::addColumn<qreal>("zoom");
        QTest::addColumn<QRectF>("crop");

        QTest::newRow("wide, centred") << QSize(400, 200) << 0.0 << 0.0 << 1.0 << QRectF(100, 0, 200, 200);
        QTest::newRow("wide, dragged past the left edge") << QSize(400, 200) << 1000.0 << 0.0 << 1.0 << QRectF(0, 0, 200, 200);
        // The offset can go down to 100 - 200 = -100, so x ends at 100 / 0.5 = 200. The vertical
        // pan of 50 has no effect, since the height fits the frame exactly.
        QTest::newRow("wide, dragged past the right edge") << QSize(400, 200) << -1000.0 << 50.0 << 1.0 << QRectF(200, 0, 200, 200);
        // The scale is 0.5 times 2, so the frame covers 100 picture pixels. Zooming keeps the
        // centre: x = (200 - 100) / 2 = 50 and y = (400 - 100) / 2 = 150.
        QTest::newRow("tall, zoomed twice") << QSize(200, 400) << 0.0 << 0.0 << 2.0 << QRectF(50, 150, 100, 100);
        QTest::newRow("zoom below one stays one") << QSize(300, 300) << 0.0 << 0.0 << 0.2 << QRectF(0, 0, 300, 300);
        QTest::newRow("zoom beyond four stays four") << QSize(400, 400) << 0.0 << 0.0 << 9.0 << QRectF(150, 150, 100, 100);
        // The crop is in pixels of the reduced picture: 4000 by 3000 becomes 2000 by 1500, the
        // side is 1500 and x = (2000 - 1500) / 2 = 250.
        QTest::newRow("large picture scaled to 2000 first") << QSize(4000, 3000) << 0.0 << 0.0 << 1.0
                                                            << QRectF(250, 0, 1500, 1500);
    }

    void geometry() {
        QFETCH(QSize, image);
        QFETCH(qreal, panX);
        QFETCH(qreal, panY);
        QFETCH(qreal, zoom);
        QFETCH(QRectF, crop);
        AvatarCropper cropper;
        QImage picture(image, QImage::Format_RGB32);
        picture.fill(Qt::white);
        cropper.setImage(picture);
        cropper.setFrameSize(100);
        // The pan comes before the zoom, so it is limited by the overhang at zoom 1. Swapping the
        // two would allow a longer way and change what a row with both would expect.
        cropper.pan(panX, panY);
        cropper.setZoom(zoom);
        const QRectF r = cropper.cropRect();
        // Half a pixel of tolerance absorbs rounding in the scale and the offsets; on failure the
        // actual rectangle is printed.
        QVERIFY2(qAbs(r.x() - crop.x()) < 0.5 && qAbs(r.y() - crop.y()) < 0.5 && qAbs(r.width() - crop.width()) < 0.5 &&
                     qAbs(r.height() - crop.height()) < 0.5,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
        // Never outside the picture, always square.
        QVERIFY(cropper.offsetX() <= 0 && cropper.offsetY() <= 0);
        const QImage out = cropper.croppedImage();
        QCOMPARE(out.width(), out.height());
        QVERIFY(!cropper.croppedJpeg().isEmpty());
    }

    void zoomKeepsThePointUnderTheCursor() {
        AvatarCropper cropper;
        QImage picture(QSize(400, 400), QImage::Format_RGB32);
        picture.fill(Qt::white);
        cropper.setImage(picture);
        cropper.setFrameSize(100);
        // Point (25, 25) of the frame shows picture point (100, 100).
        cropper.zoomAt(2, 25, 25);
        const qreal s = cropper.scale();
        QCOMPARE((25 - cropper.offsetX()) / s, 100.0);
        QCOMPARE((25 - cropper.offsetY()) / s, 100.0);
    }

    void noPictureNoCrop() {
        AvatarCropper cropper;
        cropper.setSource(QUrl::fromLocalFile("/no/such/picture.png"));
        // With a frame set, the missing picture is the one thing left that can make the crop
        // empty. Callers get an empty rectangle and empty bytes instead of a blank square.
        cropper.setFrameSize(100);
        QVERIFY(!cropper.ready());
        QVERIFY(cropper.cropRect().isEmpty());
        QVERIFY(cropper.croppedJpeg().isEmpty());
    }
};

// Runs the three test classes one after another, each destroyed before the next is made and all
// while the application object lives, which the windows need. qExec returns the number of
// failures, so the combined status is non-zero if any class failed but is not itself a count.
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    int status = 0;
    {
        TestAvatarCropper cropper;
        status |= QTest::qExec(&cropper, argc, argv);
    }
    {
        TestKestrinAvatar avatar;
        status |= QTest::qExec(&avatar, argc, argv);
    }
    {
        TestAvatarLooks looks;
        status |= QTest::qExec(&looks, argc, argv);
    }
    return status;
}

#include "tst_kestrin_avatar.moc"

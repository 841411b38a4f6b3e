// Sharing photos: the screen's texts and decisions (class-photo tags, the
// tag sheet's list, when the box editor opens) and the upload against the
// stand-in: per-photo boxes giving per-child copies whose stored bytes keep
// the child's own region and blur the others, plain uploads written anew
// without metadata, "Skip", a closed editor, an editor that waits for the
// children, a tagged child missing from the reloaded list, and a photo that
// fails.
#include "photo_fixture.h"
#include "photo_test_images.h"

#include "features/classes/class_providers.h"
#include "features/photos/photo_gallery.h"
#include "features/photos/photo_gallery_view_model.h"
#include "features/photos/photo_privacy.h"
#include "features/photos/photo_upload.h"
#include "features/photos/photo_upload_view_model.h"
#include "test_waits.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kLiam = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d2");
const QString kZara = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d3");
const QString kBongani = QStringLiteral("5c4f2a10-0000-4000-8000-000000007d01");

Child child(const QString &id, const QString &first, const QString &last, const QString &classId, bool consent) {
    Child c;
    c.id = id;
    c.firstName = first;
    c.lastName = last;
    c.classId = classId;
    c.photoConsent = consent;
    return c;
}

const QList<Child> &someChildren() {
    static const QList<Child> list{child("a", "Amahle", "Dlamini", "c1", true), child("z", "Zara", "Naidoo", "c1", false),
                                   child("p", "Pieter", "van Wyk", "c2", true), child("l", "Liam", "O'Brien", "c1", true)};
    return list;
}

QString text(const Json &body, const char *key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QStringList childIdsOf(const Json &body) {
    QStringList out;
    for (const auto &id : body.value("child_ids", Json::array()))
        out << QString::fromStdString(id.get<std::string>());
    return out;
}

std::unique_ptr<PhotoUploadViewModel> openScreen(PhotoFixture &f, const QString &classId = {}) {
    auto vm = std::make_unique<PhotoUploadViewModel>();
    vm->setClassId(classId);
    vm->attachTo(*f.container);
    if (!QTest::qWaitFor([&] { return vm->childrenLoaded(); }, kestrin::test::kPatienceMs))
        qFatal("the children did not load");
    return vm;
}

void tag(PhotoUploadViewModel &vm, const QStringList &ids) {
    vm.openTagSheet();
    for (const QString &id : ids)
        vm.toggleSheetChild(id);
    vm.sheetDone();
}

// Waits for the editor of photo `number` and its decoded photo.
BoundingBoxEditorViewModel *editorFor(PhotoUploadViewModel &vm, int number) {
    const QString expected = QStringLiteral("Photo %1 of").arg(number);
    if (!QTest::qWaitFor([&] { return vm.editor() && vm.editor()->photoText().startsWith(expected) && vm.editor()->decoded(); },
                         kestrin::test::kPatienceMs))
        return nullptr;
    return vm.editor();
}

// Draws each box (fractions of the image area) for the selected child in turn.
void drawBoxes(BoundingBoxEditorViewModel &e, const QList<QRectF> &boxes) {
    const QSizeF area = e.areaSize(700, 500);
    for (const QRectF &b : boxes) {
        e.dragStart(b.left() * area.width(), b.top() * area.height());
        e.dragUpdate(b.right() * area.width(), b.bottom() * area.height());
        e.dragEnd(area.width(), area.height());
    }
}

QImage storedPicture(PhotoFixture &f, const QString &key) {
    const auto rows = f.data.rows("SELECT data_base64 FROM storage_objects WHERE key = ?", {key});
    if (rows.isEmpty())
        return {};
    return decodeOrientedPhoto(QByteArray::fromBase64(QByteArray::fromStdString(rows[0]["data_base64"].get<std::string>())));
}

} // namespace

class TestPhotoUpload : public QObject {
    Q_OBJECT

private slots:
    void texts_data() {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three selected") << photosSelectedText(3) << "3 photos selected";
        QTest::newRow("upload two") << uploadButtonText(2, false, 0) << "Upload 2 Photos";
        QTest::newRow("uploading") << uploadButtonText(2, true, 1) << "Uploading 1/2...";
        QTest::newRow("nothing succeeded") << uploadResultText(0, 2) << "Upload failed";
        QTest::newRow("all succeeded") << uploadResultText(2, 0) << "2 photos uploaded";
        QTest::newRow("two of three") << uploadResultText(2, 1) << "2 photos uploaded (1 failed)";
        QTest::newRow("tag button, none") << tagButtonText(0) << "Tag Children";
        QTest::newRow("tag button, some") << tagButtonText(2) << "Add More Children";
        QTest::newRow("sheet done") << tagSheetDoneText(3) << "Done (3 tagged)";
    }
    void texts() {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    void classPhotoTags_data() {
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("the class's consenting children") << "c1" << QStringList{} << QStringList{"a", "l"};
        QTest::newRow("every consenting child without a class") << "" << QStringList{} << QStringList{"a", "p", "l"};
        QTest::newRow("after the tags already there") << "c1" << QStringList{"p"} << QStringList{"p", "a", "l"};
        QTest::newRow("no repeats") << "c1" << QStringList{"l"} << QStringList{"l", "a"};
    }
    void classPhotoTags() {
        QFETCH(QString, classId);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const std::optional<QString> id = classId.isEmpty() ? std::nullopt : std::optional<QString>(classId);
        QCOMPARE(autoTaggedIds(someChildren(), id, before), after);
    }

    void tagSheetList_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("consenting children only") << "" << QStringList{"a", "p", "l"};
        QTest::newRow("any part of the name, any case") << "VAN w" << QStringList{"p"};
        QTest::newRow("first or last name") << "i" << QStringList{"a", "p", "l"};
        QTest::newRow("the one without consent never") << "zara" << QStringList{};
    }
    void tagSheetList() {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QStringList got;
        for (const Child &c : tagSheetChildren(someChildren(), query))
            got << c.id;
        QCOMPARE(got, ids);
    }

    void editorDecision_data() {
        QTest::addColumn<int>("tagged");
        QTest::addColumn<bool>("editor");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("two") << 2 << true;
        QTest::newRow("nine") << 9 << true;
    }
    void editorDecision() {
        QFETCH(int, tagged);
        QFETCH(bool, editor);
        QCOMPARE(needsBoxEditor(tagged), editor);
    }

    // The tag sheet works on a copy: "Select all visible" adds the listed
    // children only, "Clear all" clears the unlisted too, and only "Done" tags.
    void tagSheet() {
        PhotoFixture f(DemoUser::Teacher);
        auto vm = openScreen(f);
        QAbstractItemModelTester tester(vm->sheetChildren());
        vm->openTagSheet();
        QCOMPARE(vm->sheetChildren()->rowCount(), 10); // the Butterflies with consent
        vm->setSheetSearch("LIAM"); // Liam O'Brien and Noah Williams
        QCOMPARE(vm->sheetChildren()->rowCount(), 2);
        vm->setSheetSearch("o'BRIEN");
        QCOMPARE(vm->sheetChildren()->rowCount(), 1);
        vm->selectAllVisible();
        vm->setSheetSearch("");
        vm->toggleSheetChild(kAmahle);
        QCOMPARE(vm->sheetSelectedCount(), 2);
        QCOMPARE(vm->sheetDoneText(), QStringLiteral("Done (2 tagged)"));
        QCOMPARE(vm->taggedCount(), 0); // not before "Done"
        vm->sheetDone();
        QCOMPARE(vm->taggedIds(), QStringList({kLiam, kAmahle}));
        QCOMPARE(vm->tagChips()->rowCount(), 2);
        QCOMPARE(vm->tagButtonText(), QStringLiteral("Add More Children"));

        vm->openTagSheet();
        vm->setSheetSearch("amahle");
        vm->clearAllTags();
        QCOMPARE(vm->sheetSelectedCount(), 0);
        // Dismissed without "Done": the tags stay.
        vm->openTagSheet();
        QCOMPARE(vm->taggedCount(), 2);
        vm->removeTag(kLiam);
        QCOMPARE(vm->taggedIds(), QStringList({kAmahle}));

        // The class-photo switch tags the consenting children of the class, off keeps them.
        auto classVm = openScreen(f, DataFixture::kButterflies);
        classVm->setClassPhoto(true);
        QCOMPARE(classVm->taggedCount(), 10);
        QVERIFY(!classVm->taggedIds().contains(kZara));
        classVm->setClassPhoto(false);
        QCOMPARE(classVm->taggedCount(), 10);
    }

    // The teacher shares two photos with three children tagged and boxes on
    // each: every child gets a copy of each photo in which the others are
    // blurred and its own region is as it was; the gallery shows the copies
    // under "Today" and the headmaster deletes one.
    void copiesPerChildOnEveryPhoto() {
        PhotoFixture f(DemoUser::Teacher);
        QTemporaryDir dir;
        const QImage first = checkerImage(300, 200);
        const QImage second = checkerImage(240, 160);
        const QString a = writeFile(dir.filePath("first.png"), encoded(first, "png"));
        const QString b = writeFile(dir.filePath("second.jpg"), jpegWithExif(second, 6)); // shows 160 x 240
        auto vm = openScreen(f);
        vm->addPhotoFiles({a, b});
        tag(*vm, {kAmahle, kLiam, kBongani});
        QCOMPARE(vm->uploadButtonText(), QStringLiteral("Upload 2 Photos"));

        QSignalSpy finished(vm.get(), &PhotoUploadViewModel::finished);
        QSignalSpy notice(vm.get(), &PhotoUploadViewModel::notice);
        f.server().clearRequests();
        vm->upload();

        // Faces are elsewhere on every photo: each photo has its own boxes.
        const QList<QRectF> firstBoxes{QRectF(QPointF(0.05, 0.1), QPointF(0.3, 0.5)),
                                       QRectF(QPointF(0.4, 0.1), QPointF(0.65, 0.5)),
                                       QRectF(QPointF(0.7, 0.5), QPointF(0.95, 0.9))};
        const QList<QRectF> secondBoxes{QRectF(QPointF(0.1, 0.05), QPointF(0.6, 0.3)),
                                        QRectF(QPointF(0.1, 0.4), QPointF(0.6, 0.6)),
                                        QRectF(QPointF(0.3, 0.7), QPointF(0.9, 0.95))};
        BoundingBoxEditorViewModel *e1 = editorFor(*vm, 1);
        QVERIFY(e1);
        QCOMPARE(e1->imageHeight(), 200);
        QCOMPARE(e1->chips()->rowCount(), 3);
        QVERIFY(f.uploads().isEmpty()); // nothing leaves before every photo has its boxes
        drawBoxes(*e1, firstBoxes);
        e1->process();
        BoundingBoxEditorViewModel *e2 = editorFor(*vm, 2);
        QVERIFY(e2);
        QVERIFY(e2 != e1);
        // The turned photo shows upright.
        QCOMPARE(QSize(e2->imageWidth(), e2->imageHeight()), QSize(160, 240));
        QVERIFY(e2->boxList().isEmpty());
        drawBoxes(*e2, secondBoxes);
        e2->process();

        KESTRIN_TRY_COMPARE(finished.size(), 1);
        QCOMPARE(notice.last()[0].toString(), QStringLiteral("2 photos uploaded"));
        QCOMPARE(notice.last()[1].toBool(), false);
        QCOMPARE(vm->uploadedCount(), 2);

        const QList<Json> bodies = f.uploads();
        QCOMPARE(bodies.size(), 6);
        // The copies go in the order of the boxes, drawn in the order of the children's list.
        QStringList order;
        for (const Child &c : *f.container->read(visibleChildrenProvider).valueOrNull())
            if (c.id == kAmahle || c.id == kBongani || c.id == kLiam)
                order << c.id;
        QCOMPARE(order.size(), 3);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(childIdsOf(bodies[i]), QStringList{order[i % 3]});
            QCOMPARE(text(bodies[i], "file_ext"), QStringLiteral("jpg"));
            QCOMPARE(text(bodies[i], "content_type"), QStringLiteral("image/jpeg"));
            QCOMPARE(bodies[i].value("is_class_photo", true), false);
            const QByteArray sent = QByteArray::fromBase64(QByteArray::fromStdString(bodies[i]["file_base64"].get<std::string>()));
            QVERIFY(!sent.contains("Exif"));
        }

        // The stored copies, photo by photo, child by child.
        const auto stored = f.data.rows(
            "SELECT p.r2_key AS key, t.child_id AS child FROM photos p JOIN photo_child_tags t ON t.photo_id = p.id "
            "WHERE p.uploaded_by = ? AND p.id NOT LIKE '5c4f2a10-%' ORDER BY p.rowid",
            {QString(DataFixture::kTeacher)});
        QCOMPARE(stored.size(), 6);
        const QImage sources[2] = {first, decodeOrientedPhoto(jpegWithExif(second, 6))};
        const QList<QRectF> boxes[2] = {firstBoxes, secondBoxes};
        for (int i = 0; i < 6; ++i) {
            const int p = i / 3;
            const int own = i % 3;
            QCOMPARE(QString::fromStdString(stored[i]["child"].get<std::string>()), order[own]);
            const QImage copy = storedPicture(f, QString::fromStdString(stored[i]["key"].get<std::string>()));
            QCOMPARE(copy.size(), sources[p].size());
            for (int j = 0; j < 3; ++j) {
                const QRect px = pixelBox(boxes[p][j], copy.size());
                const double diff = meanDifference(sources[p], copy, px.adjusted(2, 2, -2, -2));
                if (j == own)
                    QVERIFY2(diff < 12, qPrintable(QStringLiteral("own box of copy %1: %2").arg(i).arg(diff)));
                else
                    QVERIFY2(diff > 40, qPrintable(QStringLiteral("box %1 of copy %2: %3").arg(j).arg(i).arg(diff)));
            }
        }

        // The teacher's gallery: the six copies under "Today", one child each.
        auto gallery = makeViewModel<PhotoGalleryViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(gallery->state()->hasData());
        const auto &rows = gallery->rowModel().records();
        QVERIFY(rows.size() >= 7);
        QCOMPARE(rows[0].headingText, QStringLiteral("TODAY"));
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(rows[i].tagCount, 1);

        // The headmaster deletes one of them.
        gallery.reset();
        f.reconnect(DemoUser::Headmaster);
        auto headGallery = makeViewModel<PhotoGalleryViewModel>(*f.container);
        KESTRIN_TRY_VERIFY(headGallery->state()->hasData() && headGallery->canDelete());
        const QString gone = headGallery->rowModel().records()[1].photoId;
        const int before = f.data.count("SELECT count(*) FROM photos");
        headGallery->deletePhoto(gone);
        KESTRIN_TRY_VERIFY(headGallery->rowModel().indexOfId(gone) < 0);
        QCOMPARE(f.data.count("SELECT count(*) FROM photos"), before - 1);
    }

    // One tag or none: no editor; the photo is written anew and sent once
    // with the tagged ids, the class and the class-photo flag.
    void plainUploads_data() {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<bool>("classPhoto");
        QTest::newRow("no tag") << QStringList{} << false;
        QTest::newRow("one tag, class photo") << QStringList{kAmahle} << true;
    }
    void plainUploads() {
        QFETCH(QStringList, tags);
        QFETCH(bool, classPhoto);
        PhotoFixture f(DemoUser::Teacher);
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath("garden.jpg"),
                                       jpegWithExif(checkerImage(120, 80), 6, QStringLiteral("GPS near Sunbird")));
        auto vm = openScreen(f, DataFixture::kButterflies);
        vm->addPhotoFiles({file});
        tag(*vm, tags);
        vm->setClassPhoto(classPhoto);
        if (classPhoto) { // the switch tagged the class; keep only the chosen tags
            vm->openTagSheet();
            vm->clearAllTags();
            for (const QString &id : tags)
                vm->toggleSheetChild(id);
            vm->sheetDone();
        }
        vm->setCaption("  Seeds in the garden  ");
        QSignalSpy finished(vm.get(), &PhotoUploadViewModel::finished);
        vm->upload();
        KESTRIN_TRY_COMPARE(finished.size(), 1);
        QVERIFY(!vm->editor());
        const QList<Json> bodies = f.uploads();
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(childIdsOf(bodies[0]), tags);
        QCOMPARE(bodies[0].value("is_class_photo", !classPhoto), classPhoto);
        QCOMPARE(text(bodies[0], "class_id"), QString(DataFixture::kButterflies));
        QCOMPARE(text(bodies[0], "caption"), QStringLiteral("Seeds in the garden"));
        QCOMPARE(text(bodies[0], "file_ext"), QStringLiteral("jpg"));
        const QByteArray sent = QByteArray::fromBase64(QByteArray::fromStdString(bodies[0]["file_base64"].get<std::string>()));
        QVERIFY(!sent.contains("Exif"));
        QVERIFY(!sent.contains("Kestrel"));
        QVERIFY(!sent.contains("Sunbird"));
        QCOMPARE(decodeOrientedPhoto(sent).size(), QSize(80, 120)); // upright as shown
    }

    // "Skip anyway" on a photo sends that photo once, unblurred, with every tag.
    void skipSendsPlain() {
        PhotoFixture f(DemoUser::Teacher);
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath("a.png"), encoded(checkerImage(100, 100), "png"));
        auto vm = openScreen(f);
        vm->addPhotoFiles({file});
        tag(*vm, {kLiam, kAmahle});
        QSignalSpy finished(vm.get(), &PhotoUploadViewModel::finished);
        vm->upload();
        BoundingBoxEditorViewModel *e = editorFor(*vm, 1);
        QVERIFY(e);
        drawBoxes(*e, {QRectF(0.1, 0.1, 0.3, 0.3)});
        e->skip();
        KESTRIN_TRY_COMPARE(finished.size(), 1);
        const QList<Json> bodies = f.uploads();
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(childIdsOf(bodies[0]), QStringList({kLiam, kAmahle}));
    }

    // Closing the editor sends nothing and keeps the screen as it was.
    void closedEditorSendsNothing() {
        PhotoFixture f(DemoUser::Teacher);
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath("a.png"), encoded(checkerImage(100, 100), "png"));
        auto vm = openScreen(f);
        vm->addPhotoFiles({file, file});
        tag(*vm, {kLiam, kAmahle});
        vm->setCaption("Painting");
        f.server().clearRequests();
        vm->upload();
        BoundingBoxEditorViewModel *e1 = editorFor(*vm, 1);
        QVERIFY(e1);
        drawBoxes(*e1, {QRectF(0.1, 0.1, 0.3, 0.3), QRectF(0.5, 0.5, 0.3, 0.3)});
        e1->process();
        BoundingBoxEditorViewModel *e2 = editorFor(*vm, 2);
        QVERIFY(e2);
        e2->close();
        KESTRIN_TRY_VERIFY(!vm->editor());
        QVERIFY(!vm->preparing());
        QVERIFY(!vm->uploading());
        QVERIFY(vm->canUpload());
        QTest::qWait(50);
        QVERIFY(f.uploads().isEmpty());
        QCOMPARE(vm->photoCount(), 2);
        QCOMPARE(vm->taggedCount(), 2);
        QCOMPARE(vm->caption(), QStringLiteral("Painting"));
    }

    // With the children still loading, the editor waits for them and opens with a chip per tagged child.
    void editorWaitsForTheChildren() {
        PhotoFixture f(DemoUser::Teacher);
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath("a.png"), encoded(checkerImage(100, 100), "png"));
        standin::Fault slow;
        slow.delayMs = 400;
        slow.times = 1;
        f.server().injectFault("GET", "/rest/v1/children", slow);
        auto vm = std::make_unique<PhotoUploadViewModel>();
        vm->attachTo(*f.container);
        QVERIFY(!vm->childrenLoaded());
        vm->addPhotoFiles({file});
        tag(*vm, {kLiam, kAmahle});
        vm->upload();
        QVERIFY(!vm->editor());
        KESTRIN_TRY_VERIFY(vm->editor());
        QCOMPARE(vm->editor()->chips()->rowCount(), 2);
        BoundingBoxEditorViewModel *e = editorFor(*vm, 1);
        QVERIFY(e);
        e->close();
    }

    // The boxes may be drawn only when every tagged child is in the list.
    void everyTaggedChild_data() {
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<bool>("every");
        QTest::newRow("all") << QStringList{"a", "z"} << QStringList{"z", "a"} << true;
        QTest::newRow("one of two missing") << QStringList{"a"} << QStringList{"a", "z"} << false;
        QTest::newRow("none found") << QStringList{} << QStringList{"a", "z"} << false;
        QTest::newRow("tagged twice") << QStringList{"a", "z"} << QStringList{"a", "z", "a"} << true;
        QTest::newRow("nobody tagged") << QStringList{} << QStringList{} << false;
    }
    void everyTaggedChild() {
        QFETCH(QStringList, found);
        QFETCH(QStringList, tags);
        QFETCH(bool, every);
        QList<PhotoTaggedChild> children;
        for (const QString &id : found)
            children << PhotoTaggedChild{id, id};
        QCOMPARE(everyTaggedChildFound(children, tags), every);
    }

    // A tagged child gone from the reloaded list (moved or deactivated since
    // the tagging) would get no box and stay unblurred on the other copies:
    // the upload stops with a message, no editor opens and nothing is sent.
    void missingTaggedChildStopsTheUpload() {
        PhotoFixture f(DemoUser::Teacher);
        QTemporaryDir dir;
        const QString file = writeFile(dir.filePath("a.png"), encoded(checkerImage(100, 100), "png"));
        auto vm = openScreen(f);
        vm->addPhotoFiles({file});
        tag(*vm, {kLiam, kAmahle});
        QCOMPARE(vm->taggedCount(), 2);
        f.server().store().exec("UPDATE children SET is_active = 0 WHERE id = ?", {kAmahle});
        f.container->invalidate(visibleChildrenProvider);
        f.server().clearRequests();
        QSignalSpy notice(vm.get(), &PhotoUploadViewModel::notice);
        vm->upload();
        KESTRIN_TRY_VERIFY(!notice.isEmpty());
        QCOMPARE(notice.last()[0].toString(), QStringLiteral("The tagged children could not be loaded"));
        QCOMPARE(notice.last()[1].toBool(), true);
        QVERIFY(!vm->editor());
        QVERIFY(!vm->preparing());
        QVERIFY(!vm->uploading());
        QTest::qWait(100);
        QVERIFY(f.uploads().isEmpty());
        // The screen keeps what it holds.
        QCOMPARE(vm->photoCount(), 1);
        QCOMPARE(vm->taggedCount(), 2);
    }

    // A photo that cannot be read fails alone; the result says so and the screen closes.
    // (Counts of one take their singular from the English catalogue.)
    void onePhotoFails() {
        PhotoFixture f(DemoUser::Teacher);
        QTemporaryDir dir;
        const QString good = writeFile(dir.filePath("good.png"), encoded(checkerImage(60, 60), "png"));
        const QString bad = writeFile(dir.filePath("bad.jpg"), "plain words");
        auto vm = openScreen(f);
        vm->addPhotoFiles({good, bad, good});
        QSignalSpy finished(vm.get(), &PhotoUploadViewModel::finished);
        QSignalSpy notice(vm.get(), &PhotoUploadViewModel::notice);
        vm->upload();
        KESTRIN_TRY_COMPARE(finished.size(), 1);
        QCOMPARE(notice.last()[0].toString(), QStringLiteral("2 photos uploaded (1 failed)"));
        QCOMPARE(notice.last()[1].toBool(), false);
        QCOMPARE(f.uploads().size(), 2);

        // Nothing succeeded: "Upload failed", in red.
        auto again = openScreen(f);
        again->addPhotoFiles({bad});
        QSignalSpy failedNotice(again.get(), &PhotoUploadViewModel::notice);
        again->upload();
        KESTRIN_TRY_COMPARE(failedNotice.size(), 1);
        QCOMPARE(failedNotice[0][0].toString(), QStringLiteral("Upload failed"));
        QCOMPARE(failedNotice[0][1].toBool(), true);
    }
};

QTEST_MAIN(TestPhotoUpload)
#include "tst_photo_upload.moc"

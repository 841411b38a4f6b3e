// Screens as a quick user meets them, through the screen harness: a double
// click on a create button (two clicks 50 ms apart, whatever the button shows
// by then) makes one record, on every screen and sheet that creates one (and a
// question the button asks stays open for its answer);
// opening and leaving the incident report writes no warning; a family's code
// copied is told in a floating note for 2 s.
#include "../admin/invite_codes_listed.h"
#include "../messages/new_thread_children.h"
#include "../photos/photo_test_images.h"
#include "core/router/router.h"
#include "screen_harness.h"

#include "test_waits.h"
#include "widgets/snack_bar.h"

#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QFloat16>
#include <QTest>

#include <functional>

using namespace kestrin::test;

namespace {

// Two left clicks 50 ms apart on the middle of the item.
void doubleClick(ScreenHarness &h, QQuickItem *item) {
    // The centre is worked out once, before the first click. A 120 by 40 button whose corner is at
    // (100, 200) is clicked at (160, 220) both times, even if the first click moves or destroys
    // it, and the item pointer isn't read again.
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(h.window(), Qt::LeftButton, {}, centre);
    // qWait runs the event loop, so what the first click starts (a request, a disabled button, an
    // opening sheet) is under way when the second arrives. A plain sleep would hold that work
    // back.
    QTest::qWait(50);
    QTest::mouseClick(h.window(), Qt::LeftButton, {}, centre);
}

// In the child log editor, brings the item to the middle of the page that
// scrolls it, clear of the editor's header drawn over the page's top edge.
void centreInItsPage(QQuickItem *item) {
    // The ancestors are searched for the editor's object name, and the loop stops at the first
    // match.
    bool inEditor = false;
    for (QQuickItem *p = item->parentItem(); p && !inEditor; p = p->parentItem())
        inEditor = p->objectName() == QLatin1String("childLogEditor");
    // Outside the editor nothing is moved, so the callers can pass a button of whatever screen
    // they are on.
    if (!inEditor)
        return;
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        // The class is matched by name because QQuickFlickable is not a public C++ type. Types
        // derived from it, such as a ListView, match too.
        if (!p->inherits("QQuickFlickable"))
            continue;
        // The content item is what slides inside the flickable, so a position measured in it
        // doesn't depend on how far the page is scrolled now.
        QQuickItem *content = p->property("contentItem").value<QQuickItem *>();
        if (!content)
            return;
        const qreal y = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
        // This is the furthest the page can scroll. Content shorter than the view would give a
        // negative number, and qBound needs its upper limit to be no less than its lower one,
        // hence the floor of 0.
        const qreal most = qMax(0.0, p->property("contentHeight").toReal() - p->height());
        // With the item's middle at 900, a view 600 high and content 1000 high, centring asks for
        // 900 - 300 = 600, but the page ends at 400, so contentY becomes 400 and the item sits
        // below the middle.
        p->setProperty("contentY", qBound(0.0, y - p->height() / 2, most));
        // The nearest flickable is the one moved; flickables further out keep their place.
        return;
    }
}

// Counts the rows a query returns from the harness's shared server. The callers select ids for
// this reason: a SELECT COUNT(*) returns a single row whatever the number in it, and would count
// as 1.
int rows(const QString &sql, const QVariantList &params = {}) {
    return int(ScreenHarness::server().store().query(sql, params).size());
}

// These ids name rows the server's demo data must already hold. The tests put them into locations,
// object names and SQL, so a change in the demo data has to be followed here.
const QString kAmahle = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d1");
const QString kKhumaloDlamini = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000f1");
const QString kZaraTuition = QStringLiteral("5c4f2a10-0000-4000-8000-000000000403");
const QString kPieter = QStringLiteral("5c4f2a10-0000-4000-8000-0000000000d4"); // no family
constexpr const char *kButterflies = "5c4f2a10-0000-4000-8000-0000000000c1";

// The visible button (a dropdown's entry, popups included) showing exactly `label`.
QQuickItem *buttonShowing(QQuickItem *under, const QString &label) {
    // isVisible is false for an item under a hidden parent as well, so a hidden branch is dropped
    // whole without looking at its children.
    if (!under || !under->isVisible())
        return nullptr;
    // The label must match in full and in case: "Male" does not find "Female". The first match in
    // depth-first order wins, so a label should be on one visible button at a time.
    if (under->inherits("QQuickAbstractButton") && under->property("text").toString() == label)
        return under;
    for (QQuickItem *child : under->childItems())
        if (QQuickItem *found = buttonShowing(child, label))
            return found;
    return nullptr;
}

// Opens the dropdown field of that name and clicks the choice shown as `label`.
bool choose(ScreenHarness &h, const QString &field, const QString &label) {
    // The field is scrolled into view first because a click goes to a point in the window, and a
    // field outside the view has none to hit.
    QQuickItem *item = h.scrollTo(field);
    if (!item)
        return false;
    // The clickable box is a descendant of the named field, so it is looked up by its own object
    // name, and the first one found is used.
    const QList<QQuickItem *> boxes = item->findChildren<QQuickItem *>(QStringLiteral("dropdownBox"));
    if (boxes.isEmpty() || !h.click(boxes.first()))
        return false;
    QQuickItem *entry = nullptr;
    // The predicate stores what it finds, so after a successful wait entry holds the button of the
    // last poll. The search starts at the window's content item because a popup's entries live in
    // the overlay, not under the field.
    if (!QTest::qWaitFor([&] { return (entry = buttonShowing(h.window()->contentItem(), label)) != nullptr; },
                         kPatienceMs))
        return false;
    h.settle(300); // the popup's opening transition
    return h.click(entry);
}

// Picks a child in the child picker sheet that `opener` opens.
bool pickChild(ScreenHarness &h, const QString &opener, const QString &childId) {
    // Both names are waited for: the opener may still be loading, and the child's row exists once
    // the sheet has its list. A timeout on either ends the pick with false.
    if (!h.click(h.waitFor(opener)) || !h.waitFor(QStringLiteral("pick_") + childId))
        return false;
    // The row can be found while the sheet is still rising. The pause lets it come to rest, so the
    // click lands on the row and not where it was a moment before.
    h.settle(300);
    if (!h.click(QStringLiteral("pick_") + childId))
        return false;
    h.settle(500); // the picker's closing transition
    return true;
}

// The visible items (popups included) whose object name starts with `prefix`.
int visibleNamed(ScreenHarness &h, const QString &prefix) {
    int n = 0;
    // A lambda can't name itself, so the recursion goes through a std::function captured by
    // reference. It is used within this call alone, while walk is still alive.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        // The match is on the start of the name and on case, so "rank_" counts "rank_1" but not
        // "removeRank_3". A matching item's children are still walked, so a matching name nested
        // in another adds to the count.
        if (item->objectName().startsWith(prefix))
            ++n;
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(h.window()->contentItem());
    return n;
}

// The popups open in the window (dialogs, sheets, menus, pickers).
int popupsOpen(ScreenHarness &h) {
    // Popups hang directly under the overlay, which is itself a child of the window's content
    // item, so two levels are enough and a popup's own contents are not counted. Closed popups are
    // left out by the visibility test.
    int n = 0;
    for (QQuickItem *layer : h.window()->contentItem()->childItems())
        if (layer->inherits("QQuickOverlay"))
            for (QQuickItem *popup : layer->childItems())
                n += popup->isVisible() && !popup->inherits("QQuickOverlayLayer") ? 1 : 0;
    return n;
}

// The child log editor of a child of the Butterflies, opened from the
// teacher's daily log and risen.
bool openEditor(ScreenHarness &h, const QString &childId) {
    // The steps are chained with ||, so the first one to fail returns false and the later ones are
    // not tried on a wrong screen.
    if (!h.push(QStringLiteral("/daily-log/") + QString::fromLatin1(kButterflies)) ||
        !h.click(h.waitFor(QStringLiteral("tile_") + childId)) || !h.waitFor(QStringLiteral("editorBody")))
        return false;
    // The session rows come once the sheet is up, and move what is below them.
    QQuickItem *editor = h.find(QStringLiteral("childLogEditor"));
    // Without this wait a button could be found in one place and clicked after the rows had pushed
    // it to another. The editor is checked for null first because the predicate reads it on every
    // poll.
    if (!editor || !QTest::qWaitFor([editor] { return editor->property("sessionRowsShown").toBool(); },
                                    kPatienceMs))
        return false;
    h.settle(500);
    return true;
}

// A picture dropped on the window, as one dragged from the desktop.
void dropFile(QQuickWindow *window, const QString &file) {
    // The mime data can live on the stack because sendEvent delivers before it returns, so nothing
    // is left in a queue pointing at it.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const QPointF at(window->width() / 2.0, window->height() / 2.0);
    // A Qt Quick window chooses the receiving item from the enter and move events and hands the
    // drop to that item. The three events must therefore come in this order; a drop alone would
    // reach no drop area.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    // The drop goes to the same point as the enter and the move, so it falls in the area that
    // accepted them.
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
}

// A picture on disk for the photo rows.
QString pictureFile() {
    // The folder is static so that the picture stays on disk after this function returns, while
    // the app reads it. It is removed when the program ends.
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("twice.jpg"));
    // The picture is drawn once and reused by later calls.
    if (!QFile::exists(file))
        kestrin::testing::checkerImage(320, 240).save(file, "JPEG");
    return file;
}

// The same address is typed into the form, counted in the queries and named in the cleanup, so the
// three stay in step through this constant.
const QString kSignUpEmail = QStringLiteral("twice.signed@sunbeams.example");
// The code inserted at the server has to equal the one typed into the form, or the sign-up has
// nothing to redeem.
const QString kSignUpCode = QStringLiteral("TWCE-2345");

QString signUpCleanup() {
    // The order matters: roles and profiles are found through the account's row, so the account
    // goes after them. The values are set into the text because execScript is given a whole script
    // with no parameters; neither constant contains a quote.
    return QStringLiteral("DELETE FROM user_roles WHERE user_id IN (SELECT id FROM _auth_users WHERE email = '%1'); "
                          "DELETE FROM user_profiles WHERE id IN (SELECT id FROM _auth_users WHERE email = '%1'); "
                          "DELETE FROM _auth_users WHERE email = '%1'; "
                          "DELETE FROM staff_invite_codes WHERE code = '%2'")
        .arg(kSignUpEmail, kSignUpCode);
}

// The sign-up form filled with a staff code of the headmaster's, as a
// person types it.
bool fillSignUp(ScreenHarness &h) {
    // The cleanup also runs before the insert, because a run that stopped halfway may have left
    // the account or the code behind, and the fixed id below could then not be inserted again.
    ScreenHarness::server().store().execScript(signUpCleanup());
    // The code is inserted unused, for a teacher of one class, with the headmaster's user id as
    // its creator. The address and the code are the only values the later cleanup needs.
    ScreenHarness::server().store().exec(
        QStringLiteral("INSERT INTO staff_invite_codes (id, school_id, code, role, class_id, created_by) VALUES "
                       "('5c4f2a10-0000-4000-8000-00000000aa01', '5c4f2a10-0000-4000-8000-000000000001', ?, "
                       "'teacher', '5c4f2a10-0000-4000-8000-0000000000c1', ?)"),
        {kSignUpCode, demoUserId(DemoUser::Headmaster)});
    // The person is signed out here, so the way in is the sign-up button of the first screen.
    h.settle(300);
    if (!h.click(h.waitFor(QStringLiteral("signUpButton"))) || !h.waitFor(QStringLiteral("signUpScreen")))
        return false;
    h.settle(500);
    // The fields are filled in this order and the first failure stops the chain. The password
    // comes last, which leaves the keyboard in that field: returnTwiceSignsUpOnce presses Return
    // there. Sending the form is left to the caller.
    return h.typeInto(QStringLiteral("inviteCodeField"), kSignUpCode) &&
           h.typeInto(QStringLiteral("firstNameField"), QStringLiteral("Twice")) &&
           h.typeInto(QStringLiteral("surnameField"), QStringLiteral("Signed")) &&
           h.typeInto(QStringLiteral("emailField"), kSignUpEmail) &&
           h.typeInto(QStringLiteral("passwordField"), QStringLiteral("a long enough password"));
}

// One create button: who uses it, how its form is reached and filled, and
// the rows that count what it made.
struct CreateCase {
    // The user is signed in before fill runs, unless signedOut is set.
    DemoUser user = DemoUser::Headmaster;
    // Brings the app from just after sign-in to the point where one click on the button would
    // create the record. Returning false fails the row before anything is clicked.
    std::function<bool(ScreenHarness &)> fill;
    // This is an object name, looked up after fill has run, so the button may belong to a sheet
    // that fill opened.
    QString button;
    // Used when count is empty. It must return one row per record made; rows already there do no
    // harm, since the test compares with the number before the click.
    QString countSql;
    // Run after the row's checks have passed, and skipped when empty. It may hold several
    // statements.
    QString cleanupSql;
    // What was made when it is not a row at the backend (a form's rows): counted on the screen.
    std::function<int(ScreenHarness &)> count = {};
    // What the user does after the double click (answers the question the button asked).
    std::function<bool(ScreenHarness &)> then = {};
    // Used signed out (the user is not signed in first).
    bool signedOut = false;
};

// A button that opens a form (a sheet, a dialog or a screen): who uses it,
// where, and an item of the form.
struct OpenCase {
    // Who is signed in decides whether the button is there, so each row of the table names its
    // user.
    DemoUser user = DemoUser::Headmaster;
    // doubleClickOpensOnce decides from this text whether to go to the location or push it.
    QString location;
    QString button;
    // The visible items are counted by the start of their name, so no other visible item on the
    // screen may have a name beginning with this one.
    QString form;
    QString screen; // the form's own screen, when it is one: pushed once
};

// A screen that makes what it shows under its bar in the background: its
// Loader, the action that opens its form, an item of that form, and an item
// of what it makes.
struct LateFormCase {
    DemoUser user = DemoUser::Owner;
    QString location;
    QString screen;
    // The Loader is found under the screen by this object name, and its status tells whether the
    // content is still being made.
    QString content;
    // The name of a function on the screen that takes no arguments. It is called directly, not
    // through a button.
    QString action;
    // This item must not exist when the action is called, and must appear afterwards.
    QString field;
    QString made;
};

} // namespace

// These let the structs travel as columns of a test table, which stores its values by meta type.
// The macro specialises a template of Qt's, so it has to stand outside the unnamed namespace that
// holds the structs.
Q_DECLARE_METATYPE(CreateCase)
Q_DECLARE_METATYPE(OpenCase)
Q_DECLARE_METATYPE(LateFormCase)

namespace {

} // namespace

// Each test, and each row of a table, builds its own ScreenHarness, but the server behind it is
// shared by the whole program. That is why the records made here have names of their own ("Twice
// ...", "Quick...") and why tests delete what they stored.
class TestScreenActions : public QObject {
    Q_OBJECT

private slots:
    // Every create button of the app, clicked twice 50 ms apart: one record.
    void doubleClickCreatesOne_data() {
        // The column's name must be the name of the variable QFETCH declares, here c.
        QTest::addColumn<CreateCase>("c");
        using T = ScreenHarness;
        // The record is recognised by a description that no other row uses, so the count sees this
        // report and nothing else.
        QTest::newRow("incident report") << CreateCase{
            DemoUser::Teacher,
            [](T &h) {
                // The child is given in the location, so the two texts are what remains to be
                // typed.
                return h.push(QStringLiteral("/incident/new?childId=") + kAmahle) &&
                       h.typeInto(h.waitFor(QStringLiteral("descriptionField")), QStringLiteral("Twice tapped")) &&
                       h.typeInto(QStringLiteral("actionField"), QStringLiteral("Comforted"));
            },
            QStringLiteral("submitReport"), QStringLiteral("SELECT id FROM incidents WHERE description = 'Twice tapped'"),
            QStringLiteral("DELETE FROM incidents WHERE description = 'Twice tapped'")};
        QTest::newRow("announcement") << CreateCase{
            DemoUser::Teacher,
            [](T &h) {
                // The button on the list opens the form, and waiting for titleField makes sure
                // that it is there before typing.
                return h.go(QStringLiteral("/announcements")) && h.click(h.waitFor(QStringLiteral("newAnnouncement"))) &&
                       h.typeInto(h.waitFor(QStringLiteral("titleField")), QStringLiteral("Twice sent")) &&
                       h.typeInto(QStringLiteral("messageField"), QStringLiteral("Once only, please."));
            },
            QStringLiteral("sendAnnouncement"), QStringLiteral("SELECT id FROM announcements WHERE title = 'Twice sent'"),
            QStringLiteral("DELETE FROM announcements WHERE title = 'Twice sent'")};
        // A thread is stored in two tables. The cleanup finds the messages through their thread,
        // so it deletes them before the thread itself.
        QTest::newRow("message thread") << CreateCase{
            DemoUser::Teacher,
            [](T &h) {
                if (!h.go(QStringLiteral("/messages")) || !h.click(h.waitFor(QStringLiteral("newThread"))) ||
                    !h.waitFor(QStringLiteral("subjectField")))
                    return false;
                h.settle(300);
                // The children must have arrived before the picker is opened, or there would be no
                // one to pick. The subject field is waited for again because the picker's sheet
                // has covered the form in between.
                return QTest::qWaitFor([&h] { return newThreadChildrenReady(h); }, kPatienceMs) &&
                       pickChild(h, QStringLiteral("childBox"), kAmahle) &&
                       h.typeInto(h.waitFor(QStringLiteral("subjectField")), QStringLiteral("Twice asked")) &&
                       h.typeInto(QStringLiteral("messageField"), QStringLiteral("Once only, please."));
            },
            QStringLiteral("sendThread"), QStringLiteral("SELECT id FROM message_threads WHERE subject = 'Twice asked'"),
            QStringLiteral("DELETE FROM messages WHERE thread_id IN "
                           "(SELECT id FROM message_threads WHERE subject = 'Twice asked'); "
                           "DELETE FROM message_threads WHERE subject = 'Twice asked'")};
        QTest::newRow("class") << CreateCase{
            DemoUser::Headmaster,
            [](T &h) {
                if (!h.push(QStringLiteral("/admin/classes")) || !h.click(h.waitFor(QStringLiteral("addClassButton"))))
                    return false;
                h.settle(300);
                // The name is what the query looks for; the capacity is filled so that the form
                // can be saved.
                return h.typeInto(h.waitFor(QStringLiteral("classNameField")), QStringLiteral("Twinklers")) &&
                       h.typeInto(QStringLiteral("capacityField"), QStringLiteral("12"));
            },
            QStringLiteral("saveClassButton"), QStringLiteral("SELECT id FROM classes WHERE name = 'Twinklers'"),
            QStringLiteral("DELETE FROM classes WHERE name = 'Twinklers'")};
        QTest::newRow("staff invite") << CreateCase{
            DemoUser::Headmaster,
            [](T &h) {
                // The wait for the listed codes stands before the typing, so that load is over
                // before the double click and can't be mistaken for its effect.
                return h.push(QStringLiteral("/admin/staff")) && h.click(h.waitFor(QStringLiteral("inviteRole_teacher"))) &&
                       QTest::qWaitFor([&h] { return inviteCodesListed(h); }, kPatienceMs) &&
                       h.typeInto(QStringLiteral("inviteEmailField"), QStringLiteral("twice@sunbeams.example"));
            },
            QStringLiteral("generateInviteButton"),
            QStringLiteral("SELECT id FROM staff_invite_codes WHERE invited_email = 'twice@sunbeams.example'"),
            QStringLiteral("DELETE FROM staff_invite_codes WHERE invited_email = 'twice@sunbeams.example'")};
        // This query counts every code of the child, old ones included, and works because the test
        // compares before and after: with 1 code before, 2 is right and 3 is a double. The empty
        // cleanup leaves the new code at the server.
        QTest::newRow("parent invite code") << CreateCase{
            DemoUser::Headmaster,
            [](T &h) {
                if (!h.push(QStringLiteral("/admin/invite-codes")) ||
                    !pickChild(h, QStringLiteral("childSelector"), kAmahle))
                    return false;
                // The button is looked up afresh on each poll, since it may not exist yet on the
                // first ones, and counts as ready once it is enabled.
                return QTest::qWaitFor([&] {
                    QQuickItem *b = h.find(QStringLiteral("generateCodeButton"));
                    return b && b->isEnabled();
                }, kPatienceMs);
            },
            QStringLiteral("generateCodeButton"),
            QStringLiteral("SELECT id FROM child_invite_codes WHERE child_id = '") + kAmahle + u'\'', QString()};
        QTest::newRow("child") << CreateCase{
            DemoUser::Headmaster,
            [](T &h) {
                // The date picker is opened and confirmed as it stands, so the date it offers
                // becomes the date of birth.
                if (!h.push(QStringLiteral("/add-child")) ||
                    !h.typeInto(h.waitFor(QStringLiteral("firstNameField")), QStringLiteral("Twice")) ||
                    !h.typeInto(QStringLiteral("lastNameField"), QStringLiteral("Added")) ||
                    !h.click(QStringLiteral("dateOfBirthField")) || !h.waitFor(QStringLiteral("datePickerOk")))
                    return false;
                // The picker has to come to rest before OK is clicked, and to be gone (the pause
                // after the click) before the next field is, or the click would fall on the
                // picker.
                h.settle(300);
                if (!h.click(QStringLiteral("datePickerOk")))
                    return false;
                h.settle(300);
                // The class field is waited for between the two choices, so its dropdown is not
                // looked for before the form shows it.
                return choose(h, QStringLiteral("genderField"), QStringLiteral("Female")) &&
                       h.waitFor(QStringLiteral("classField")) &&
                       choose(h, QStringLiteral("classField"), QStringLiteral("Butterflies"));
            },
            QStringLiteral("addChildButton"),
            QStringLiteral("SELECT id FROM children WHERE first_name = 'Twice' AND last_name = 'Added'"),
            QStringLiteral("DELETE FROM children WHERE first_name = 'Twice' AND last_name = 'Added'")};
        // The same form saved with the app bar's "Save".
        QTest::newRow("child from the app bar") << CreateCase{
            DemoUser::Headmaster,
            [](T &h) {
                // The last name differs from that of the other rows that add a child ("Added",
                // "Linked"), so each query counts its own child even though they share a server.
                if (!h.push(QStringLiteral("/add-child")) ||
                    !h.typeInto(h.waitFor(QStringLiteral("firstNameField")), QStringLiteral("Twice")) ||
                    !h.typeInto(QStringLiteral("lastNameField"), QStringLiteral("Saved")) ||
                    !h.click(QStringLiteral("dateOfBirthField")) || !h.waitFor(QStringLiteral("datePickerOk")))
                    return false;
                h.settle(300);
                if (!h.click(QStringLiteral("datePickerOk")))
                    return false;
                h.settle(300);
                return choose(h, QStringLiteral("genderField"), QStringLiteral("Male")) &&
                       h.waitFor(QStringLiteral("classField")) &&
                       choose(h, QStringLiteral("classField"), QStringLiteral("Butterflies"));
            },
            QStringLiteral("saveChildAction"),
            QStringLiteral("SELECT id FROM children WHERE first_name = 'Twice' AND last_name = 'Saved'"),
            QStringLiteral("DELETE FROM children WHERE first_name = 'Twice' AND last_name = 'Saved'")};
        // A rank of the sibling discounts: one row, and nothing of it opened.
        QTest::newRow("sibling discount rank") << CreateCase{
            DemoUser::Owner,
            [](T &h) {
                // Waiting for a rank's remove button makes sure the saved ranks are on the screen
                // before the first count. Ranks that arrived later would look as if the click had
                // made them.
                if (!h.push(QStringLiteral("/billing/settings")) || !h.waitFor(QStringLiteral("removeRank_3")))
                    return false;
                h.settle(300);
                return h.scrollTo(QStringLiteral("addRankButton")) != nullptr;
            },
            QStringLiteral("addRankButton"), QString(), QString(),
            [](T &h) { return visibleNamed(h, QStringLiteral("rank_")); },
            [](T &h) {
                // A dialog opened by the second click would need a moment to show, so the popups
                // are counted after a pause.
                h.settle(400);
                return popupsOpen(h) == 0;
            }};
        QTest::newRow("fee template") << CreateCase{
            DemoUser::Owner,
            [](T &h) {
                if (!h.push(QStringLiteral("/billing/templates")) || !h.click(h.waitFor(QStringLiteral("addTemplate"))))
                    return false;
                h.settle(300);
                // The amount and the category complete the form; the name is what the query and
                // the cleanup go by.
                return h.typeInto(h.waitFor(QStringLiteral("templateNameField")), QStringLiteral("Twice billed")) &&
                       h.typeInto(QStringLiteral("templateAmountField"), QStringLiteral("120")) &&
                       h.click(QStringLiteral("category_extra"));
            },
            QStringLiteral("saveTemplateButton"), QStringLiteral("SELECT id FROM fee_templates WHERE name = 'Twice billed'"),
            QStringLiteral("DELETE FROM fee_templates WHERE name = 'Twice billed'")};
        // A child's Family tab creates "<last name> Family" and links the child.
        QTest::newRow("child's new family") << CreateCase{
            DemoUser::Owner,
            [](T &h) {
                // This child is used because he has no family, which is when createFamily is
                // offered. The cleanup unlinks him before deleting the family, so no child points
                // at a deleted row and he is without a family for the next run.
                if (!h.push(QStringLiteral("/child/") + kPieter) || !h.click(h.waitFor(QStringLiteral("familyTabButton"))))
                    return false;
                h.settle(300);
                return h.waitFor(QStringLiteral("createFamily")) != nullptr;
            },
            QStringLiteral("createFamily"),
            QStringLiteral("SELECT id FROM families WHERE display_name LIKE '%Wyk Family'"),
            QStringLiteral("UPDATE children SET family_id = NULL WHERE id = '") + kPieter +
                QStringLiteral("'; DELETE FROM families WHERE display_name LIKE '%Wyk Family'")};
        QTest::newRow("parent") << CreateCase{
            DemoUser::Owner,
            [](T &h) {
                // The button is scrolled to because the parents' section can lie below the first
                // view of the family's page.
                if (!h.push(QStringLiteral("/families/") + kKhumaloDlamini) ||
                    !h.click(h.scrollTo(QStringLiteral("parentsSectionAction"))) ||
                    !h.waitFor(QStringLiteral("parentFirstName")))
                    return false;
                h.settle(300);
                // The query matches 'Twice%Parented', so it finds the full name whatever the app
                // puts between the two parts.
                return h.typeInto(QStringLiteral("parentFirstName"), QStringLiteral("Twice")) &&
                       h.typeInto(QStringLiteral("parentLastName"), QStringLiteral("Parented"));
            },
            QStringLiteral("saveParentButton"),
            QStringLiteral("SELECT id FROM parent_records WHERE full_name LIKE 'Twice%Parented'"),
            QStringLiteral("DELETE FROM parent_records WHERE full_name LIKE 'Twice%Parented'")};
        // Adding a child, then its new family from the link sheet.
        QTest::newRow("added child's new family") << CreateCase{
            DemoUser::Owner,
            [](T &h) {
                // Here fill itself creates a record: the child is added with a single click, and
                // the button clicked twice is the one that makes the family. The count is on
                // families, so the child doesn't enter it.
                if (!h.push(QStringLiteral("/add-child")) ||
                    !h.typeInto(h.waitFor(QStringLiteral("firstNameField")), QStringLiteral("Twice")) ||
                    !h.typeInto(QStringLiteral("lastNameField"), QStringLiteral("Linked")) ||
                    !h.click(QStringLiteral("dateOfBirthField")) || !h.waitFor(QStringLiteral("datePickerOk")))
                    return false;
                h.settle(300);
                if (!h.click(QStringLiteral("datePickerOk")))
                    return false;
                h.settle(300);
                // createModeButton belongs to the sheet that follows a saved child, so waiting for
                // it also proves that the child was stored.
                if (!choose(h, QStringLiteral("genderField"), QStringLiteral("Female")) ||
                    !h.waitFor(QStringLiteral("classField")) ||
                    !choose(h, QStringLiteral("classField"), QStringLiteral("Butterflies")) ||
                    !h.click(h.scrollTo(QStringLiteral("addChildButton"))) ||
                    !h.waitFor(QStringLiteral("createModeButton")))
                    return false;
                h.settle(400);
                // The family's name is made up rather than taken from the child, which lets the
                // pattern 'Twiceclick%' find it with whatever the app adds after it.
                return h.click(QStringLiteral("createModeButton")) &&
                       h.typeInto(h.waitFor(QStringLiteral("familyNameField")), QStringLiteral("Twiceclick"));
            },
            QStringLiteral("createAndLinkButton"),
            QStringLiteral("SELECT id FROM families WHERE display_name LIKE 'Twiceclick%'"),
            QStringLiteral("UPDATE children SET family_id = NULL WHERE first_name = 'Twice' AND last_name = 'Linked'; "
                           "DELETE FROM families WHERE display_name LIKE 'Twiceclick%'; "
                           "DELETE FROM children WHERE first_name = 'Twice' AND last_name = 'Linked'")};
        QTest::newRow("payment") << CreateCase{
            DemoUser::Owner,
            [](T &h) {
                // The search narrows the invoices so that the wanted one is on the screen without
                // scrolling. No amount is typed: the form is sent as it opens.
                if (!h.push(QStringLiteral("/billing/invoices")) || !h.waitFor(QStringLiteral("invoiceSearch")) ||
                    !h.typeInto(QStringLiteral("invoiceSearch"), QStringLiteral("zara")) ||
                    !h.click(h.waitFor(QStringLiteral("invoice_") + kZaraTuition)) ||
                    !h.click(h.waitFor(QStringLiteral("recordPaymentAction"))) ||
                    !h.waitFor(QStringLiteral("recordPaymentButton")))
                    return false;
                // The cleanup of this row does two things, removing the payment and setting the
                // fee back to 'pending', since a recorded payment can change both.
                h.settle(300);
                return true;
            },
            QStringLiteral("recordPaymentButton"),
            QStringLiteral("SELECT id FROM payments WHERE fee_assignment_id = '") + kZaraTuition + u'\'',
            QStringLiteral("DELETE FROM payments WHERE fee_assignment_id = '") + kZaraTuition +
                QStringLiteral("'; UPDATE fee_assignments SET status = 'pending' WHERE id = '") + kZaraTuition +
                u'\''};
        QTest::newRow("supply request") << CreateCase{
            DemoUser::Teacher,
            [](T &h) {
                // The sheet is opened over the child's log, so three items are clicked or waited
                // for in turn before it is there.
                if (!h.push(QStringLiteral("/daily-log/") + QString::fromLatin1(kButterflies)) ||
                    !h.click(h.waitFor(QStringLiteral("tile_") + kAmahle)) ||
                    !h.click(h.waitFor(QStringLiteral("requestSupplies"))) ||
                    !h.waitFor(QStringLiteral("supplyRequestSheet")))
                    return false;
                h.settle(400);
                // One item is chosen, so one stored request is the right result. The note is typed
                // to give the query something to find it by.
                return h.click(h.waitFor(QStringLiteral("item_sunscreen"))) &&
                       h.typeInto(h.scrollTo(QStringLiteral("supplyNotes")), QStringLiteral("Twice requested"));
            },
            QStringLiteral("sendRequests"), QStringLiteral("SELECT id FROM supply_requests WHERE notes = 'Twice requested'"),
            QStringLiteral("DELETE FROM supply_requests WHERE notes = 'Twice requested'")};
        // The child log editor's add buttons: one session row each (the
        // backend gets the rows the editor shows when it is saved), and the
        // second click opens nothing of the new row.
        for (const char *kind : {"Milk", "Sleep", "Nappy"}) {
            // For "Sleep" this gives the button addSleep and, on the next line, the row prefix
            // sleepRow_.
            const QString add = QStringLiteral("add") + QLatin1String(kind);
            const QString rowPrefix = QString::fromLatin1(kind).toLower() + QStringLiteral("Row_");
            // The lambdas capture the two strings by value because they run long after this loop
            // has ended, when the test reaches the row. A reference would point at a string that
            // is gone.
            QTest::newRow(qPrintable(QStringLiteral("editor's ") + add)) << CreateCase{
                DemoUser::Teacher, [add](T &h) { return openEditor(h, kAmahle) && h.scrollTo(add) != nullptr; }, add,
                QString(), QString(), [rowPrefix](T &h) { return visibleNamed(h, rowPrefix); },
                [](T &h) {
                    // A time picker opened by the second click gets 400 ms to appear before the
                    // test says there is none.
                    h.settle(400);
                    return visibleNamed(h, QStringLiteral("timePicker")) == 0;
                }};
        }
        // The editor's save and close with a nap added: the nap is stored once.
        QTest::newRow("editor's save and close") << CreateCase{
            DemoUser::Teacher,
            [](T &h) {
                // The nap is added with one click; the double click is on the button that saves.
                // The child has a nap in the demo data, so the count starts above 0, and the
                // cleanup spares that nap by its id.
                if (!openEditor(h, kAmahle) || !h.click(h.scrollTo(QStringLiteral("addSleep"))))
                    return false;
                h.settle(300);
                return true;
            },
            QStringLiteral("saveAndClose"), QStringLiteral("SELECT id FROM sleep_entries WHERE child_id = '") + kAmahle + u'\'',
            QStringLiteral("DELETE FROM sleep_entries WHERE child_id = '") + kAmahle +
                QStringLiteral("' AND id <> '5c4f2a10-0000-4000-8000-0000000000f1'")};
        QTest::newRow("photo upload") << CreateCase{
            DemoUser::Teacher,
            [](T &h) {
                if (!h.push(QStringLiteral("/photos/upload?classId=") + QString::fromLatin1(kButterflies)) ||
                    !h.waitFor(QStringLiteral("emptyPhotoArea")))
                    return false;
                // The picture is dropped on the window because a system file dialog could not be
                // worked from the test.
                dropFile(h.window(), pictureFile());
                // The picture is taken in after the drop returns, so the strip is polled until it
                // holds one. The caption, typed after that, is what the query looks for; the
                // cleanup removes the tags first because it finds them through the photo.
                return QTest::qWaitFor([&h] { return h.find(QStringLiteral("photoStrip")) &&
                                                     h.find(QStringLiteral("photoStrip"))->property("count").toInt() == 1; },
                                       kPatienceMs) &&
                       h.typeInto(h.scrollTo(QStringLiteral("captionField")), QStringLiteral("Twice shared"));
            },
            QStringLiteral("uploadButton"), QStringLiteral("SELECT id FROM photos WHERE caption = 'Twice shared'"),
            QStringLiteral("DELETE FROM photo_child_tags WHERE photo_id IN "
                           "(SELECT id FROM photos WHERE caption = 'Twice shared'); "
                           "DELETE FROM photos WHERE caption = 'Twice shared'")};
        // A week with no plan yet (three weeks on): saving makes its row.
        QTest::newRow("weekly plan") << CreateCase{
            DemoUser::Teacher,
            [](T &h) {
                if (!h.push(QStringLiteral("/weekly-content/") + QString::fromLatin1(kButterflies)) ||
                    !h.waitFor(QStringLiteral("themeField")))
                    return false;
                // The pause after each click lets the next week come up, so three clicks move
                // three weeks and not fewer.
                for (int week = 0; week < 3; ++week) {
                    if (!h.click(QStringLiteral("nextWeek")))
                        return false;
                    h.settle(300);
                }
                // The theme field is waited for again, since the week shown has changed since it
                // was last seen. Typing belongs after the last move, or the text would go to
                // another week.
                return h.waitFor(QStringLiteral("themeField")) &&
                       h.typeInto(QStringLiteral("themeField"), QStringLiteral("Twice planned"));
            },
            QStringLiteral("saveWeek"), QStringLiteral("SELECT id FROM weekly_content WHERE theme = 'Twice planned'"),
            QStringLiteral("DELETE FROM weekly_content WHERE theme = 'Twice planned'")};
        // A song typed and added: one chip.
        QTest::newRow("weekly plan's song") << CreateCase{
            DemoUser::Teacher,
            [](T &h) {
                if (!h.push(QStringLiteral("/weekly-content/") + QString::fromLatin1(kButterflies)) ||
                    !h.waitFor(QStringLiteral("themeField")))
                    return false;
                h.settle(300);
                // The song is left as typed text. The chip is counted on the screen and the week
                // isn't saved, so there is nothing at the server to query or delete.
                return h.typeInto(h.scrollTo(QStringLiteral("songsInput")), QStringLiteral("Twice sung"));
            },
            QStringLiteral("songsAdd"), QString(), QString(),
            [](T &h) { return visibleNamed(h, QStringLiteral("songsChip_")); }};
        QTest::newRow("thread reply") << CreateCase{
            DemoUser::Teacher,
            [](T &h) {
                // The thread is one of the demo data's, so the cleanup deletes the reply alone and
                // leaves the thread.
                return h.push(QStringLiteral("/messages/thread/5c4f2a10-0000-4000-8000-000000004201")) &&
                       h.typeInto(h.waitFor(QStringLiteral("messageInput")), QStringLiteral("Twice replied"));
            },
            QStringLiteral("sendMessage"), QStringLiteral("SELECT id FROM messages WHERE body = 'Twice replied'"),
            QStringLiteral("DELETE FROM messages WHERE body = 'Twice replied'")};
        // Signing up with a staff code: one account with one role, taken to Home.
        CreateCase signUp{
            DemoUser::Teacher,
            &fillSignUp,
            QStringLiteral("createAccountButton"),
            QStringLiteral("SELECT r.id FROM user_roles r JOIN _auth_users u ON u.id = r.user_id WHERE u.email = '") +
                kSignUpEmail + u'\'',
            signUpCleanup(),
            {},
            // Taken in, and still signed in: a second sign-up would have
            // found the code used and signed the person out again.
            [](T &h) {
                // The dashboard shows that the first sign-up went through; the check after the
                // pause shows that nothing has undone it.
                if (!h.waitFor(QStringLiteral("dashboardScreen")))
                    return false;
                // The answer to a second sign-up would come after the dashboard first shows, so
                // the place is checked again once it has had time to arrive.
                h.settle(800);
                return h.location() == QStringLiteral("/home") && h.find(QStringLiteral("dashboardScreen")) &&
                       h.find(QStringLiteral("dashboardScreen"))->isVisible();
            }};
        // Set by name because it is the last field. With it doubleClickCreatesOne skips the
        // sign-in, and fillSignUp finds the signed-out screen it starts from.
        signUp.signedOut = true;
        QTest::newRow("sign-up") << signUp;
        // "Generate Invoices" asks first: the second click leaves the question
        // open, and the month is generated once.
        QTest::newRow("invoice generation") << CreateCase{
            DemoUser::Owner,
            [](T &h) {
                if (!h.push(QStringLiteral("/billing/generate")) || !h.waitFor(QStringLiteral("generateButton")))
                    return false;
                // The button is waited for until it is enabled, so a click can't be lost while the
                // page is still getting its data.
                return QTest::qWaitFor([&h] {
                    QQuickItem *b = h.find(QStringLiteral("generateButton"));
                    return b && b->isEnabled();
                }, kPatienceMs);
            },
            QStringLiteral("generateButton"), QString(), QString(),
            // Each generation reads the school's billable children once.
            [](T &h) {
                // The runs are counted from the requests the harness has recorded. Both field
                // names must be in the query, which tells this read from other reads of the
                // children.
                int runs = 0;
                for (const auto &r : h.requestsTo(QStringLiteral("children")))
                    if (r.method == "GET" && r.query.contains(QStringLiteral("family_id")) &&
                        r.query.contains(QStringLiteral("date_of_birth")))
                        ++runs;
                return runs;
            },
            [](T &h) {
                if (!h.waitFor(QStringLiteral("dialogConfirmButton")))
                    return false;
                // If the second click had answered or closed the question, 600 ms would be enough
                // for it to disappear.
                h.settle(600);
                // The button is looked up again after the pause, not kept from the wait above,
                // since the dialog may have been destroyed meanwhile.
                QQuickItem *confirm = h.find(QStringLiteral("dialogConfirmButton"));
                return confirm && confirm->isVisible() && h.click(confirm);
            }};
    }
    // Runs one row: sign in, fill, count, click twice, answer if asked, then count again. The
    // second count is made in two steps, first waiting for one record and then giving a second one
    // time to show up.
    void doubleClickCreatesOne() {
        QFETCH(CreateCase, c);
        ScreenHarness h;
        if (!c.signedOut)
            QVERIFY(h.signInQuickly(c.user));
        QVERIFY(c.fill(h));
        QQuickItem *button = h.scrollTo(c.button);
        QVERIFY(button);
        // Scrolling alone can leave the button under the editor's header, which would then take
        // the clicks.
        centreInItsPage(button);
        // A button may become enabled a little after the last field is filled, so this is polled
        // instead of checked once.
        KESTRIN_TRY_VERIFY(button->isEnabled());
        h.settle(300);
        // Chooses the row's own counter when it has one, and its query otherwise. It is a lambda
        // because the count is taken anew several times below.
        const auto made = [&] { return c.count ? c.count(h) : rows(c.countSql); };
        // Taken after fill and just before the clicks, so records from the demo data, from earlier
        // rows or from fill itself are part of the starting number.
        const int before = made();
        doubleClick(h, button);
        // This stands before the wait for the record because for some rows nothing is made until
        // the question is answered: the invoices are generated after the confirmation.
        if (c.then)
            QVERIFY(c.then(h));
        // Waits for the first record. Going by "more than before" and not "one more" lets a double
        // reach the exact check below, which reports both numbers.
        KESTRIN_TRY_VERIFY(made() > before);
        // Without this pause the comparison could run between the first record and a second one
        // still on its way, and pass.
        h.settle(800);
        QCOMPARE(made(), before + 1);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
        // QVERIFY and QCOMPARE leave the function when they fail, so the script runs after a row
        // that passed. Since counts are compared with the number before, records left by a failed
        // row don't upset the next run.
        if (!c.cleanupSql.isEmpty())
            ScreenHarness::server().store().execScript(c.cleanupSql);
    }

    // A double click on a button that opens a form opens it once, and the
    // second click neither closes it again nor opens a second one.
    void doubleClickOpensOnce_data() {
        QTest::addColumn<OpenCase>("c");
        // A row that leaves out the last field has a form that is a sheet or a dialog, and the
        // count of screens is skipped for it.
        QTest::newRow("new family") << OpenCase{DemoUser::Owner, QStringLiteral("/families"), QStringLiteral("addFamily"),
                                                QStringLiteral("familySurname")};
        QTest::newRow("new event") << OpenCase{DemoUser::Owner, QStringLiteral("/calendar"), QStringLiteral("addEvent"),
                                               QStringLiteral("titleField")};
        QTest::newRow("new class") << OpenCase{DemoUser::Headmaster, QStringLiteral("/admin/classes"),
                                               QStringLiteral("addClassButton"), QStringLiteral("classNameField")};
        QTest::newRow("new fee template") << OpenCase{DemoUser::Owner, QStringLiteral("/billing/templates"),
                                                      QStringLiteral("addTemplate"), QStringLiteral("templateNameField")};
        QTest::newRow("new conversation") << OpenCase{DemoUser::Teacher, QStringLiteral("/messages"),
                                                      QStringLiteral("newThread"), QStringLiteral("subjectField")};
        // Here the form is a screen of its own. A second one would cover the first, so the visible
        // field would still be counted once; naming the screen lets the test count the screens as
        // well.
        QTest::newRow("new announcement") << OpenCase{DemoUser::Teacher, QStringLiteral("/announcements"),
                                                      QStringLiteral("newAnnouncement"), QStringLiteral("titleField"),
                                                      QStringLiteral("createAnnouncementScreen")};
        QTest::newRow("new parent") << OpenCase{DemoUser::Owner, QStringLiteral("/families/") + kKhumaloDlamini,
                                                QStringLiteral("parentsSectionAction"), QStringLiteral("parentFirstName")};
        // The child's tile on the class page is the button here, and the editor's body is the
        // form.
        QTest::newRow("child's log") << OpenCase{DemoUser::Teacher,
                                                 QStringLiteral("/daily-log/") + QString::fromLatin1(kButterflies),
                                                 QStringLiteral("tile_") + kAmahle, QStringLiteral("editorBody")};
    }
    void doubleClickOpensOnce() {
        QFETCH(OpenCase, c);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(c.user));
        // The four places named here are gone to and the others are pushed on top of the current
        // page. A new row for another place that is gone to must be added to this condition.
        QVERIFY(c.location == QStringLiteral("/families") || c.location == QStringLiteral("/calendar") ||
                        c.location == QStringLiteral("/messages") || c.location == QStringLiteral("/announcements")
                    ? h.go(c.location)
                    : h.push(c.location));
        QQuickItem *button = h.scrollTo(c.button);
        QVERIFY(button);
        // Both are polled, since a page can show its button before it can be used.
        KESTRIN_TRY_VERIFY(button->isVisible() && button->isEnabled());
        h.settle(300);
        doubleClick(h, button);
        // A form that was opened and closed again may satisfy this wait for a moment, which is why
        // the count is made after the pause below.
        QVERIFY(h.waitFor(c.form));
        h.settle(800); // a second click's closing would be over
        // 0 means the second click closed the form and 2 that it opened another; the message gives
        // the number.
        QVERIFY2(visibleNamed(h, c.form) == 1,
                 qPrintable(QStringLiteral("%1 shown %2 times").arg(c.form).arg(visibleNamed(h, c.form))));
        if (!c.screen.isEmpty())
            QCOMPARE(h.findAll(c.screen).size(), 1);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    // Return pressed twice in the password field sends the sign-up once:
    // one account, one redeemed code, and the person is taken in.
    void returnTwiceSignsUpOnce() {
        // There is no sign-in: fillSignUp needs the signed-out screen.
        ScreenHarness h;
        QVERIFY(fillSignUp(h));
        // The requests made while the form was opened and filled are dropped, so the counts below
        // cover the sending alone.
        h.clearRequests();
        h.key(Qt::Key_Return);
        // The second key comes while the first sign-up is still on its way, the moment when a form
        // that isn't locked would send again.
        QTest::qWait(50);
        h.key(Qt::Key_Return);
        QVERIFY(h.waitFor(QStringLiteral("dashboardScreen")));
        h.settle(800);
        QCOMPARE(h.location(), QStringLiteral("/home"));
        // The requests are counted as well as the rows, because a second sign-up that the server
        // refused would leave no row to show for it.
        QCOMPARE(h.requestsUnder(QStringLiteral("/auth/v1/signup")).size(), 1);
        // A staff code is redeemed by a call of its own after the account is made, so it could be
        // sent twice even when the sign-up was not.
        QCOMPARE(h.requestsUnder(QStringLiteral("/rest/v1/rpc/redeem_staff_invite_code")).size(), 1);
        QCOMPARE(rows(QStringLiteral("SELECT r.id FROM user_roles r JOIN _auth_users u ON u.id = r.user_id "
                                     "WHERE u.email = ?"),
                      {kSignUpEmail}),
                 1);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
        // Removes the account, its role and profile, and the code, so the other sign-up test can
        // use the same address.
        ScreenHarness::server().store().execScript(signUpCleanup());
    }

    // Nothing is created here: the click copies a code, and the test reads the note's text, time
    // and style from the window's own snack bar host.
    void copiedCodeIsToldBriefly() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.push(QStringLiteral("/families/5c4f2a10-0000-4000-8000-0000000000f1")));
        QVERIFY(h.scrollTo(QStringLiteral("copyFamilyCode")));
        QVERIFY(h.click(QStringLiteral("copyFamilyCode")));
        kestrin::SnackBarHost *bar = kestrin::SnackBarHost::forWindow(h.window());
        QVERIFY(bar);
        // The text is polled because the note may be set after the click returns; the time and the
        // style belong to the same note and are read once it is there.
        KESTRIN_TRY_COMPARE(bar->text(), QStringLiteral("Family code copied"));
        QCOMPARE(bar->duration(), 2000);
        QVERIFY(bar->isFloating());
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join(u'\n')));
    }

    // Goes further than the opening test of the same sheet: the form is filled and its create
    // button is clicked twice.
    void doubleClickCreatesOneFamily() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/families")));
        QVERIFY(h.waitFor(QStringLiteral("addFamily")));
        QVERIFY(h.click(QStringLiteral("addFamily")));
        QVERIFY(h.waitFor(QStringLiteral("familySurname")));
        h.settle(300); // the sheet has risen
        QVERIFY(h.typeInto(QStringLiteral("familySurname"), QStringLiteral("Quickclick")));
        QQuickItem *button = h.waitFor(QStringLiteral("createFamilyButton"));
        QVERIFY(button);
        doubleClick(h, button);
        // The slash at the end matters: the list is at "/families", which doesn't match, so this
        // waits until the app has moved to a family's own page.
        KESTRIN_TRY_VERIFY(h.location().startsWith(QStringLiteral("/families/")));
        h.settle(500);
        // The surname typed is "Quickclick" and the stored name "Quickclick Family"; the exact
        // name is compared, so nothing else is counted.
        QCOMPARE(rows(QStringLiteral("SELECT id FROM families WHERE display_name = ?"), {QStringLiteral("Quickclick Family")}), 1);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
        ScreenHarness::server().store().exec(QStringLiteral("DELETE FROM families WHERE display_name = ?"),
                                             {QStringLiteral("Quickclick Family")});
    }

    // The calendar and the conversations make what they show under their
    // bar in the background as they open; their add buttons work from the
    // first frame: a form asked for before that is made opens once it is.
    void formAskedForBeforeThePageIsMade_data() {
        QTest::addColumn<LateFormCase>("c");
        // The action is the screen's function, while the rows of doubleClickOpensOnce use the
        // button addEvent for the same form.
        QTest::newRow("calendar") << LateFormCase{DemoUser::Owner, QStringLiteral("/calendar"),
                                                  QStringLiteral("calendarScreen"), QStringLiteral("calendarContent"),
                                                  QStringLiteral("openNewEvent"), QStringLiteral("titleField"),
                                                  QStringLiteral("dayPanel")};
        QTest::newRow("messages") << LateFormCase{DemoUser::Teacher, QStringLiteral("/messages"),
                                                  QStringLiteral("messagesScreen"), QStringLiteral("messagesContent"),
                                                  QStringLiteral("startNewThread"), QStringLiteral("subjectField"),
                                                  QStringLiteral("threadList")};
    }
    // The order of the checks is the point of this test: content still loading, form absent,
    // action called, and only then form and content present.
    void formAskedForBeforeThePageIsMade() {
        QFETCH(LateFormCase, c);
        ScreenHarness h;
        QVERIFY(h.signInQuickly(c.user));
        // Starting from Home means the page under test has not been made yet when it is asked for.
        QVERIFY(h.go(QStringLiteral("/home")));
        // The router is told directly and the test then waits for the screen alone, so it gets
        // hold of the page while its content is still being made.
        h.router()->go(c.location);
        // The page itself is made once its document has compiled; what it
        // shows under its bar is made after that, in the background.
        QQuickItem *screen = h.waitFor(c.screen);
        QVERIFY(screen);
        auto *content = screen->findChild<QQuickItem *>(c.content);
        QVERIFY(content);
        // If the content were ready already (status 1), the rest would pass without proving
        // anything about an early request, so the test fails here instead.
        QCOMPARE(content->property("status").toInt(), 2); // Loader.Loading
        QVERIFY(!h.find(c.field));
        // invokeMethod returns false when the screen has no such function, so a renamed action
        // fails on this line and not in the wait that follows.
        QVERIFY(QMetaObject::invokeMethod(screen, c.action.toLatin1().constData()));
        QVERIFY(h.waitFor(c.field));
        // The content is checked too, so the early request must not have stopped the page from
        // being completed.
        QVERIFY(h.waitFor(c.made));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }

    // The calendar's form filled and saved with two clicks; the opening of the same form is
    // covered by doubleClickOpensOnce.
    void doubleClickAddsOneEvent() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Owner));
        QVERIFY(h.go(QStringLiteral("/calendar")));
        QVERIFY(h.waitFor(QStringLiteral("addEvent")));
        h.settle(300);
        QVERIFY(h.click(QStringLiteral("addEvent")));
        QVERIFY(h.waitFor(QStringLiteral("titleField")));
        h.settle(300);
        QVERIFY(h.typeInto(QStringLiteral("titleField"), QStringLiteral("Quick click day")));
        QQuickItem *button = h.waitFor(QStringLiteral("saveEvent"));
        QVERIFY(button);
        doubleClick(h, button);
        // This passes as soon as the first event is stored, so it can't tell one from two yet. The
        // same count after the pause does.
        KESTRIN_TRY_COMPARE(rows(QStringLiteral("SELECT id FROM calendar_events WHERE title = ?"),
                                 {QStringLiteral("Quick click day")}),
                            1);
        h.settle(500);
        QCOMPARE(rows(QStringLiteral("SELECT id FROM calendar_events WHERE title = ?"), {QStringLiteral("Quick click day")}), 1);
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
        ScreenHarness::server().store().exec(QStringLiteral("DELETE FROM calendar_events WHERE title = ?"),
                                             {QStringLiteral("Quick click day")});
    }

    void backFromNewIncidentWritesNoWarning() {
        ScreenHarness h;
        QVERIFY(h.signInQuickly(DemoUser::Headmaster));
        QVERIFY(h.go(QStringLiteral("/home")));
        // Warnings from signing in and opening Home are dropped, so those found at the end come
        // from the report's opening and leaving.
        h.clearWarnings();
        // Pushed, so that Home stays underneath and going back has somewhere to return to. No
        // child is given in the location, unlike in the double click row.
        QVERIFY(h.push(QStringLiteral("/incident/new")));
        QVERIFY(h.waitFor(QStringLiteral("incidentReportScreen")));
        h.settle(300);
        QVERIFY(h.back());
        // Warnings can come while the screen is being taken down after back returns, so the pause
        // stands before they are read.
        h.settle(300);
        QCOMPARE(h.location(), QStringLiteral("/home"));
        QVERIFY2(h.unexpectedWarnings().isEmpty(), qPrintable(h.unexpectedWarnings().join('\n')));
    }
};

// Makes the program's main, which runs the private slots in the order they are declared. The
// include after it brings in the meta-object code, needed because a class with Q_OBJECT is defined
// in a .cpp file.
QTEST_MAIN(TestScreenActions)
#include "tst_screen_actions.moc"

// The view-model base: where a view model finds its container, the one-line
// bindings, the async state every screen reads, and lists updated by id.

#include "test_waits.h"
#include "viewmodel/view_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

#include <stdexcept>

using namespace kestrin;

// Named, not anonymous: the coroutine frames of providers of these types
// then have linkage like the types.
namespace view_model_test {

struct Item {
    QString id;
    QString label;
    int count = 0;
};

// Maps the role names seen by QML to the members of Item. The id field is exposed as itemId, since
// QML reserves id for naming objects.
const RecordFields<Item> kItemFields{{"itemId", &Item::id}, {"label", &Item::label}, {"count", &Item::count}};

// "a b c" → items a, b, c; "b=x" gives b the label x.
QList<Item> items(const QString &spec) {
    QList<Item> out;
    for (const QString &part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Without "=" the split gives one part and the label falls back to the id: "c" becomes {c,
        // c, 0}, while "b=x" becomes {b, x, 0}.
        const QStringList kv = part.split(QLatin1Char('='));
        out << Item{kv[0], kv.value(1, kv[0]), 0};
    }
    return out;
}

// Reads the rows back through get() and the role names, so a comparison also covers the field
// mapping. The label is written out even when it equals the id: items a and b=x give "a=a b=x".
QString idsOf(const RecordListModel<Item> &m) {
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.get(r, QStringLiteral("itemId")).toString() + QLatin1Char('=') +
                   m.get(r, QStringLiteral("label")).toString();
    return out.join(QLatin1Char(' '));
}

const Provider<QString> nameProvider("nameProvider", [](Ref) { return QStringLiteral("Anna"); });
class Counter : public Notifier<int> {
public:
    int build() override { return 0; }
    void set(int v) { setState(v); }
};
const NotifierProvider<Counter> counterProvider("counterProvider");
// Watches the counter, so setting the counter rebuilds the greeting and carries the new text to
// whoever is bound to it.
const Provider<QString> greetingProvider("greetingProvider", [](Ref ref) {
    return QStringLiteral("hello %1").arg(ref.watch(counterProvider));
});
// Reads the counter instead of watching it, so a new count alone does not rebuild the list; a test
// has to invalidate this provider. The build then counts as coming from the cache if the counter
// is above 0 at that moment.
const FutureProvider<QList<Item>> itemsProvider("itemsProvider", [](Ref ref) -> QCoro::Task<QList<Item>> {
    ref.markFromCache(ref.read(counterProvider) > 0);
    co_return items(QStringLiteral("a b"));
});

// Binds one plain value and one async list, the two kinds of binding the tests follow from
// provider to property.
class GreetingViewModel : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(QString greeting READ greeting NOTIFY greetingChanged)
public:
    using ViewModel::ViewModel;
    QString greeting() const { return m_greeting; }
    AsyncState itemsState;
    RecordListModel<Item> list{kItemFields, &Item::id};
    int attachments = 0;

signals:
    void greetingChanged();

protected:
    // Runs once the view model has a container, which is why the bindings are made here and not in
    // the constructor. The counter shows whether a second attachTo() runs it again.
    void attached() override {
        ++attachments;
        // The lambda turns the provider's value into the member's type; here both are QString. The
        // signal is expected only when the converted value differs from the stored one.
        bindValue(greetingProvider, m_greeting, &GreetingViewModel::greetingChanged,
                  [](const QString &g) { return g; });
        // One binding feeds both targets: itemsState gets status, error and cache flag, and list
        // gets the records.
        bindList(itemsProvider, &itemsState, &list);
    }

private:
    QString m_greeting;
};

// One action with a busy flag, whose outcome a test chooses: a value after
// a few milliseconds, an error of the task, or an error of the step that
// takes the value.
class ActionViewModel : public ViewModel {
    Q_OBJECT
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    using ViewModel::ViewModel;
    bool saving() const { return m_saving; }
    QString outcome = QStringLiteral("value");
    AfterSuccess after = AfterSuccess::Ready;
    int started = 0;
    QStringList done;

    // Returns true when the action started and false when it was refused because m_saving was
    // already set. The work is passed as a lambda, so a refused call creates no task and leaves
    // started unchanged.
    bool save() {
        return runAction(
            m_saving, [this] { return work(outcome); },
            [this](int v) {
                // Thrown before done grows, so this outcome leaves done empty although the task
                // itself succeeded.
                if (outcome == "onValue throws")
                    throw std::logic_error("the answer does not fit");
                done << QString::number(v);
            },
            after);
    }

signals:
    void savingChanged();

private:
    // The count goes up before the first suspension, so a test can read it as soon as save()
    // returns. The outcomes come after the 10 ms timer, when save() has already returned true, so
    // errors reach the view model asynchronously. The parameter is a copy held by the coroutine
    // frame, independent of later changes to outcome.
    QCoro::Task<int> work(QString how) {
        ++started;
        QTimer t;
        t.start(10);
        co_await t;
        if (how == "task throws")
            throw std::runtime_error("backend refused");
        // An int is not a std::exception, so it has no what() text and the message falls back to
        // "Unknown error".
        if (how == "odd exception")
            throw 42;
        co_return started;
    }
    BusyFlag m_saving{this, &ActionViewModel::savingChanged};
};

} // namespace view_model_test

using namespace view_model_test;

class TestViewModel : public QObject {
    Q_OBJECT

private slots:
    void listModelUpdatesById_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserted"); // insertions: new rows side by side come in one
        // Unlike insertions, removals are counted per row: clearing "a b" expects 2, even though
        // the rows are neighbours.
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("changed");
        QTest::newRow("first fill") << "" << "a b c" << 1 << 0 << 0 << 0;
        QTest::newRow("same list") << "a b c" << "a b c" << 0 << 0 << 0 << 0;
        QTest::newRow("append") << "a b" << "a b c" << 1 << 0 << 0 << 0;
        QTest::newRow("insert in the middle") << "a c" << "a b c" << 1 << 0 << 0 << 0;
        QTest::newRow("rows side by side in the middle") << "a d" << "a b c d" << 1 << 0 << 0 << 0;
        // The kept rows b and d separate a, c and e, so nothing can be joined and three insertions
        // are expected.
        QTest::newRow("new rows apart") << "b d" << "a b c d e" << 3 << 0 << 0 << 0;
        // c and d arrive side by side as one insertion and e as another; a single move is enough
        // to swap a and b.
        QTest::newRow("new rows around a move") << "a b" << "c d b a e" << 2 << 0 << 1 << 0;
        QTest::newRow("remove") << "a b c" << "a c" << 0 << 1 << 0 << 0;
        QTest::newRow("change in place") << "a b c" << "a b=x c" << 0 << 0 << 0 << 1;
        // Moving c once is enough; a and b shift down without moves of their own.
        QTest::newRow("move to the top") << "a b c" << "c a b" << 0 << 0 << 1 << 0;
        // Three moves do it: d to the top gives d a b c, then c gives d c a b, then b gives d c b
        // a, with a already last.
        QTest::newRow("reverse") << "a b c d" << "d c b a" << 0 << 0 << 3 << 0;
        // a and c go (two removals), leaving b d. e is inserted at the top, d moves ahead of b,
        // and its label changes from d to x.
        QTest::newRow("mixed") << "a b c d" << "e d=x b" << 1 << 2 << 1 << 1;
        QTest::newRow("clear") << "a b" << "" << 0 << 2 << 0 << 0;
        // The second a is dropped together with its label x, so the result is a=a b=b, filled by
        // one insertion.
        QTest::newRow("repeated id keeps the first") << "" << "a b a=x" << 1 << 0 << 0 << 0;
    }
    void listModelUpdatesById() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);
        QFETCH(int, changed);
        RecordListModel<Item> model(kItemFields, &Item::id);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRecords(items(before));

        // Remember where each kept record is, to check it is followed, not rebuilt.
        QHash<QString, QPersistentModelIndex> kept;
        for (int r = 0; r < model.rowCount(); ++r)
            kept.insert(model.at(r).id, QPersistentModelIndex(model.index(r)));

        // The spies start after the first fill, so its insertion is not counted.
        QSignalSpy ins(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy rem(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy mov(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy chg(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setRecords(items(after));

        // Works out the wanted rows separately from the model: the first record of an id wins, in
        // the order of the new list.
        QList<Item> expected;
        QStringList seen;
        for (const Item &i : items(after))
            if (!seen.contains(i.id)) {
                seen << i.id;
                expected << i;
            }
        QStringList want;
        for (const Item &i : expected)
            want << i.id + QLatin1Char('=') + i.label;
        QCOMPARE(idsOf(model), want.join(QLatin1Char(' ')));
        QCOMPARE(ins.count(), inserted);
        QCOMPARE(rem.count(), removed);
        QCOMPARE(mov.count(), moved);
        QCOMPARE(chg.count(), changed);
        // A reset would give the right rows too, but it would invalidate persistent indexes and
        // make views drop their selection and delegates.
        QCOMPARE(reset.count(), 0);
        // A record that left the list must have lost its persistent index; one that stayed must
        // have an index pointing at the row where its id is now, even after moves.
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            const int row = model.indexOfId(it.key());
            if (row < 0) {
                QVERIFY(!it.value().isValid());
                continue;
            }
            QVERIFY2(it.value().isValid(), qPrintable(it.key()));
            QCOMPARE(it.value().row(), row);
        }
    }

    void listModelRolesAreTheFields() {
        RecordListModel<Item> model(kItemFields, &Item::id);
        QCOMPARE(model.roleNames().values().size(), 3);
        QVERIFY(model.roleNames().values().contains("label"));
        model.setRecords({Item{QStringLiteral("a"), QStringLiteral("Anna"), 4}});
        // Looks the role number up by name, so the test does not depend on how roles are numbered.
        const int countRole = model.roleNames().key("count");
        QCOMPARE(model.data(model.index(0), countRole).toInt(), 4);
        // An undefined role and a row past the end both answer with an invalid variant.
        QVERIFY(!model.data(model.index(0), Qt::UserRole + 99).isValid());
        QVERIFY(!model.get(5, QStringLiteral("label")).isValid());
    }

    // The kind column selects the value built by the switch in the test; the status travels as an
    // int to fit a plain column.
    void asyncStateReadsEveryState_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hasData");
        QTest::addColumn<bool>("fromCache");
        using S = AsyncState::Status;
        QTest::newRow("loading") << 0 << int(S::Loading) << false << false;
        QTest::newRow("data") << 1 << int(S::Data) << true << false;
        QTest::newRow("data from cache") << 2 << int(S::Data) << true << true;
        QTest::newRow("error") << 3 << int(S::Error) << false << false;
        QTest::newRow("refreshing") << 4 << int(S::Refreshing) << true << false;
        QTest::newRow("error keeping data") << 5 << int(S::Error) << true << false;
    }
    void asyncStateReadsEveryState() {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(bool, hasData);
        QFETCH(bool, fromCache);
        const auto failure = std::make_exception_ptr(std::runtime_error("no network"));
        const auto data = AsyncValue<int>::data(3);
        AsyncValue<int> v;
        switch (kind) {
        case 1: v = data; break;
        case 2: v = AsyncValue<int>::data(3, true); break;
        case 3: v = AsyncValue<int>::error(failure); break;
        // withPrevious() carries the earlier data along: loading on top of data reads as
        // Refreshing, and an error on top of data stays an Error, with hasData() true in both
        // cases.
        case 4: v = AsyncValue<int>::loading().withPrevious(data); break;
        case 5: v = AsyncValue<int>::error(failure).withPrevious(data); break;
        default: break;
        }
        AsyncState state;
        if (kind != 0) // a new state starts as loading: check the transition from there
            state.set(AsyncValue<int>::loading());
        state.set(v);
        QCOMPARE(int(state.status()), status);
        QCOMPARE(state.hasData(), hasData);
        QCOMPARE(state.isFromCache(), fromCache);
        // The error text is the what() of the stored exception and is empty in the states without
        // an error.
        QCOMPARE(state.error(), kind == 3 || kind == 5 ? QStringLiteral("no network") : QString());
    }

    void bindingsFollowTheProvidersAndStopWithTheViewModel() {
        ProviderContainer c;
        auto vm = makeViewModel<GreetingViewModel>(c);
        QCOMPARE(vm->attachments, 1);
        // The first value is there as soon as makeViewModel() returns, with no event loop in
        // between. The same holds for the change after set(1) below.
        QCOMPARE(vm->greeting(), QStringLiteral("hello 0"));
        QSignalSpy greet(vm.get(), &GreetingViewModel::greetingChanged);
        c.notifier(counterProvider).set(1);
        QCOMPARE(vm->greeting(), QStringLiteral("hello 1"));
        QCOMPARE(greet.count(), 1);
        // The read that follows makes sure the provider has been rebuilt before the spy is
        // checked.
        c.invalidate(greetingProvider); // same text again: no signal
        (void)c.read(greetingProvider);
        QCOMPARE(greet.count(), 1);

        QVERIFY(QTest::qWaitFor([&] { return vm->itemsState.hasData(); }, kestrin::test::kPatienceMs));
        QCOMPARE(vm->list.rowCount(), 2);
        // The counter is already 1, but the first build started while attaching, when it was still
        // 0, so this data does not count as cached.
        QVERIFY(!vm->itemsState.isFromCache());
        c.invalidate(itemsProvider); // this build answers from the cache (counter 1)
        QVERIFY(QTest::qWaitFor([&] { return vm->itemsState.isFromCache(); }, kestrin::test::kPatienceMs));
        QCOMPARE(vm->itemsState.status(), AsyncState::Status::Data);

        vm->attachTo(c); // attaching twice changes nothing
        QCOMPARE(vm->attachments, 1);
        vm.reset();
        c.notifier(counterProvider).set(2); // nobody left to call back
    }

    // Every action runs the one way: busy from the click, a second click
    // refused while it runs, and a finally step that clears busy and shows
    // "Error: …" whatever was thrown; a form that closes on success stays
    // busy.
    void actionsEndWithAFinallyStep_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("stayBusy");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<bool>("busyAfter");
        QTest::newRow("value") << "value" << false << "" << false;
        QTest::newRow("value, form closes") << "value" << true << "" << true;
        QTest::newRow("task throws") << "task throws" << false << "Error: backend refused" << false;
        // StayBusy applies to success only: after an error the flag is cleared, so the form can be
        // used again.
        QTest::newRow("task throws, form stays") << "task throws" << true << "Error: backend refused" << false;
        QTest::newRow("value step throws") << "onValue throws" << false << "Error: the answer does not fit" << false;
        QTest::newRow("not a std::exception") << "odd exception" << false << "Error: Unknown error" << false;
    }
    void actionsEndWithAFinallyStep() {
        QFETCH(QString, outcome);
        QFETCH(bool, stayBusy);
        QFETCH(QString, message);
        QFETCH(bool, busyAfter);
        ActionViewModel vm;
        vm.outcome = outcome;
        vm.after = stayBusy ? AfterSuccess::StayBusy : AfterSuccess::Ready;
        QSignalSpy messages(&vm, &ViewModel::message);
        QSignalSpy busy(&vm, &ActionViewModel::savingChanged);
        QVERIFY(vm.save());
        QVERIFY(vm.saving());
        QVERIFY(!vm.save()); // the second click, while the first runs
        QCOMPARE(vm.started, 1);
        // A failure shows up as a message and a success as an entry in done, so waiting for either
        // one covers every row.
        KESTRIN_TRY_VERIFY(!messages.isEmpty() || !vm.done.isEmpty());
        if (busyAfter)
            QTest::qWait(30); // it stays busy: no second change comes
        // savingChanged fires once when the flag is set and once when it is cleared, hence 2, or 1
        // if it stays set. The comparison retries, as the flag may be cleared only after the
        // message or value has arrived.
        KESTRIN_TRY_COMPARE(busy.size(), busyAfter ? 1 : 2);
        QCOMPARE(vm.saving(), busyAfter);
        QCOMPARE(vm.started, 1);
        QCOMPARE(messages.isEmpty() ? QString() : messages.first().first().toString(), message);
        QCOMPARE(vm.done.size(), outcome == "value" ? 1 : 0);
    }

    // A view model gone before its action ends is not called back.
    void anActionOutlivingItsViewModel() {
        auto vm = std::make_unique<ActionViewModel>();
        QVERIFY(vm->save());
        vm.reset();
        // Longer than the 10 ms timer in work(), so a late callback would come while this test
        // still runs.
        QTest::qWait(40);
    }

    // The two containers differ in their counter, 0 and 7, so the greeting text tells which one a
    // view model attached to. The containers are declared before the engine and so are destroyed
    // after it and after the objects created from QML.
    void qmlViewModelsTakeTheEngineScopeOrTheirPagesScope() {
        qmlRegisterType<GreetingViewModel>("Kestrin.Test", 1, 0, "GreetingViewModel");
        ProviderContainer appContainer;
        ProviderContainer pageContainer;
        pageContainer.notifier(counterProvider).set(7);
        QQmlEngine engine;
        ProviderScope::install(&engine, &appContainer);
        // The engine is the parent and deletes this scope; the context property below makes it
        // reachable from QML under the name pageScope.
        auto *pageScope = new ProviderScope(&pageContainer, &engine);
        engine.rootContext()->setContextProperty(QStringLiteral("pageScope"), pageScope);

        QQmlComponent plain(&engine);
        plain.setData("import Kestrin.Test\nGreetingViewModel {}", QUrl());
        std::unique_ptr<QObject> a(plain.create());
        QVERIFY2(a, qPrintable(plain.errorString()));
        QCOMPARE(a->property("greeting").toString(), QStringLiteral("hello 0"));

        QQmlComponent scoped(&engine);
        // A scope set on the object itself takes precedence over the one installed on the engine.
        scoped.setData("import Kestrin.Test\nGreetingViewModel { scope: pageScope }", QUrl());
        std::unique_ptr<QObject> b(scoped.create());
        QVERIFY2(b, qPrintable(scoped.errorString()));
        QCOMPARE(b->property("greeting").toString(), QStringLiteral("hello 7"));

        QQmlEngine bare; // no scope installed: the view model waits, unattached
        QQmlComponent none(&bare);
        none.setData("import Kestrin.Test\nGreetingViewModel {}", QUrl());
        std::unique_ptr<QObject> c(none.create());
        QVERIFY(c);
        QCOMPARE(c->property("attached").toBool(), false);
    }
};

QTEST_MAIN(TestViewModel)
#include "tst_view_model.moc"

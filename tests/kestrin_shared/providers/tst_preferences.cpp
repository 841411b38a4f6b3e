/*
 * Tests how the theme mode and the locale are read from stored text, set through their notifiers
 * and kept in a preferences file. HeldPreferences is an in-memory store put in place by overriding
 * sharedPreferencesProvider; its setString and remove wait until `released` is true, which makes
 * the time between a change of state and its write observable. The tests of FilePreferencesStore
 * work in temporary folders and need no container. Writes are coroutines, so a test hands them to
 * whenDone and runs the event loop until a callback has reported back.
 */
#include "providers/shared_preferences.h"
#include "providers/theme_mode_provider.h"
#include "state/provider.h"
#include "test_waits.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QCoroTimer>
#include <QTimer>

using namespace kestrin;

namespace {

// A store whose writes wait until the test releases them.
class HeldPreferences : public SharedPreferences {
public:
    QHash<QString, QVariant> values;
    // Once true it lets through waiting and later writes alike; a test that has no interest in the
    // waiting sets it before the first write.
    bool released = false;
    // Goes up before the wait and down after the change to `values`, so 1 means one write was
    // asked for and has not finished. setStringList neither waits nor counts.
    int pendingWrites = 0;

    // A value of another type reads as absent: a list stored under k gives nullopt and not a
    // converted string.
    std::optional<QString> getString(const QString &k) const override {
        if (!values.contains(k) || values[k].typeId() != QMetaType::QString)
            return std::nullopt;
        return values[k].toString();
    }
    std::optional<QStringList> getStringList(const QString &k) const override {
        if (!values.contains(k))
            return std::nullopt;
        return values[k].toStringList();
    }
    bool containsKey(const QString &k) const override { return values.contains(k); }
    // The body runs up to the wait as soon as it is called, which is why pendingWrites can be
    // checked right afterwards. Key and value are used again after the wait, so what the
    // references point to must live until the task has finished.
    QCoro::Task<bool> setString(const QString &k, const QString &v) override {
        ++pendingWrites;
        co_await held();
        values.insert(k, v);
        --pendingWrites;
        co_return true;
    }
    QCoro::Task<bool> setStringList(const QString &k, const QStringList &v) override {
        values.insert(k, v);
        co_return true;
    }
    QCoro::Task<bool> remove(const QString &k) override {
        ++pendingWrites;
        co_await held();
        values.remove(k);
        --pendingWrites;
        co_return true;
    }

private:
    // Looks at the flag every millisecond and leaves the event loop free in between, so setting
    // `released` is enough to wake a write. If it is already true the loop is skipped and nothing
    // suspends.
    QCoro::Task<void> held() {
        while (!released) {
            QTimer t;
            t.start(1);
            co_await t;
        }
    }
};

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void themeModeParsing_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("light") << QVariant("light") << int(ThemeMode::Light);
        QTest::newRow("dark") << QVariant("dark") << int(ThemeMode::Dark);
        // The match is exact: "Dark" is not "dark" and falls back to System, just as empty and
        // absent values do.
        QTest::newRow("Dark (case differs)") << QVariant("Dark") << int(ThemeMode::System);
        QTest::newRow("system") << QVariant("system") << int(ThemeMode::System);
        QTest::newRow("empty") << QVariant("") << int(ThemeMode::System);
        QTest::newRow("absent") << QVariant() << int(ThemeMode::System);
    }
    void themeModeParsing() {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        auto prefs = std::make_shared<HeldPreferences>();
        // An invalid QVariant is the absent row and leaves the key out of the store. The empty row
        // is valid and is stored, so the two reach the provider by different paths in getString.
        if (stored.isValid())
            prefs->values.insert(kThemeModeKey, stored.toString());
        // Without this override a read of themeModeProvider throws, as missingStoreOverrideFails
        // shows.
        ProviderContainer c({sharedPreferencesProvider.overrideWithValue(prefs)});
        QCOMPARE(int(c.read(themeModeProvider)), expected);
    }

    void localeParsing_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected"); // "<none>" for absent
        QTest::newRow("af") << QVariant("af") << "af";
        QTest::newRow("en") << QVariant("en") << "en";
        QTest::newRow("empty") << QVariant("") << "<none>";
        QTest::newRow("absent") << QVariant() << "<none>";
    }
    void localeParsing() {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        auto prefs = std::make_shared<HeldPreferences>();
        if (stored.isValid())
            prefs->values.insert(kLocaleKey, stored.toString());
        ProviderContainer c({sharedPreferencesProvider.overrideWithValue(prefs)});
        const LocaleChoice value = c.read(localeProvider);
        QCOMPARE(value.value_or(QStringLiteral("<none>")), expected);
    }

    void setModeIsVisibleBeforeTheWriteCompletes() {
        auto prefs = std::make_shared<HeldPreferences>();
        ProviderContainer c({sharedPreferencesProvider.overrideWithValue(prefs)});
        QList<ThemeMode> seen;
        auto sub = c.listen(themeModeProvider, [&](const ThemeMode *, const ThemeMode &m) { seen << m; });
        bool done = false;
        // setMode returns as soon as the write waits in held(). The checks below run before the
        // event loop turns and already find Dark, one call of the listener and one pending write.
        whenDone<void>(c.notifier(themeModeProvider).setMode(ThemeMode::Dark), [&] { done = true; },
                       [](std::exception_ptr) {});
        QCOMPARE(c.read(themeModeProvider), ThemeMode::Dark);
        QCOMPARE(seen, QList<ThemeMode>{ThemeMode::Dark});
        QCOMPARE(prefs->pendingWrites, 1);
        QVERIFY(!done);
        prefs->released = true;
        QVERIFY(QTest::qWaitFor([&] { return done; }, kestrin::test::kPatienceMs));
        QCOMPARE(prefs->getString(kThemeModeKey), QStringLiteral("dark"));
    }

    // Choosing System over a stored "dark" overwrites the entry with "system" and does not remove
    // it, unlike setLocale without a value.
    void systemModeIsStoredAsText() {
        auto prefs = std::make_shared<HeldPreferences>();
        prefs->released = true;
        prefs->values.insert(kThemeModeKey, "dark");
        ProviderContainer c({sharedPreferencesProvider.overrideWithValue(prefs)});
        bool done = false;
        whenDone<void>(c.notifier(themeModeProvider).setMode(ThemeMode::System), [&] { done = true; },
                       [](std::exception_ptr) {});
        QVERIFY(QTest::qWaitFor([&] { return done; }, kestrin::test::kPatienceMs));
        QCOMPARE(prefs->getString(kThemeModeKey), QStringLiteral("system"));
    }

    void setLocaleNoneRemovesTheKey() {
        auto prefs = std::make_shared<HeldPreferences>();
        prefs->released = true;
        prefs->values.insert(kLocaleKey, "af");
        ProviderContainer c({sharedPreferencesProvider.overrideWithValue(prefs)});
        QCOMPARE(c.read(localeProvider), LocaleChoice(QStringLiteral("af")));
        bool done = false;
        whenDone<void>(c.notifier(localeProvider).setLocale(std::nullopt), [&] { done = true; },
                       [](std::exception_ptr) {});
        QCOMPARE(c.read(localeProvider), LocaleChoice());
        QVERIFY(QTest::qWaitFor([&] { return done; }, kestrin::test::kPatienceMs));
        QVERIFY(!prefs->containsKey(kLocaleKey));

        // Reset before the second call; left true from the removal, it would end the wait below at
        // once.
        done = false;
        whenDone<void>(c.notifier(localeProvider).setLocale(QStringLiteral("en")), [&] { done = true; },
                       [](std::exception_ptr) {});
        QVERIFY(QTest::qWaitFor([&] { return done; }, kestrin::test::kPatienceMs));
        QCOMPARE(prefs->getString(kLocaleKey), QStringLiteral("en"));
    }

    void missingStoreOverrideFails() {
        ProviderContainer c;
        try {
            // With no override the read reaches the body of sharedPreferencesProvider, which
            // throws. The error passes through themeModeProvider with its type and text unchanged.
            c.read(themeModeProvider);
            QFAIL("expected an error");
        } catch (const UnimplementedError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("sharedPreferencesProvider not overridden"));
        }
    }

    void fileStoreKeepsValuesAcrossOpens() {
        QTemporaryDir dir;
        // The folder "prefs" does not exist yet, so it has to be created on the way to the first
        // successful save.
        const QString path = dir.filePath("prefs/preferences.json");
        {
            auto store = FilePreferencesStore::open(path);
            QVERIFY(!store->getString("a"));
            bool done = false;
            // The flag takes the result and not the mere completion, so a save that reports false
            // runs into the timeout and fails the test.
            whenDone<bool>(store->setString("a", "x"), [&](bool ok) { done = ok; }, [](std::exception_ptr) {});
            QCOMPARE(store->getString("a"), QStringLiteral("x")); // visible at once
            QVERIFY(QTest::qWaitFor([&] { return done; }, kestrin::test::kPatienceMs));
            done = false;
            whenDone<bool>(store->setStringList("l", {"1", "2"}), [&](bool ok) { done = ok; },
                           [](std::exception_ptr) {});
            QVERIFY(QTest::qWaitFor([&] { return done; }, kestrin::test::kPatienceMs));
        }
        // The first store went out of scope above, so the values read here have come through the
        // file.
        auto reopened = FilePreferencesStore::open(path);
        QCOMPARE(reopened->getString("a"), QStringLiteral("x"));
        QCOMPARE(reopened->getStringList("l"), (QStringList{"1", "2"}));
        QVERIFY(!reopened->getString("l")); // a list is not a string
        // Picks out the read bits of group and others and expects both to be clear.
        QCOMPARE(QFile(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    }

    void unreadableFileOpensEmpty() {
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{not json");
        f.close();
        // Text that does not parse is treated like a missing file: open() still returns a store,
        // and it holds nothing.
        auto store = FilePreferencesStore::open(path);
        QVERIFY(!store->containsKey("kestrin_locale"));
    }

    void failedWriteKeepsTheNewValue() {
        // A folder where the file should be: the save fails, the value holds.
        QTemporaryDir dir;
        const QString path = dir.filePath("preferences.json");
        QVERIFY(QDir().mkpath(path));
        auto store = FilePreferencesStore::open(path);
        // An optional tells a reported false from no answer yet, so the wait can end on the
        // failure this test expects.
        std::optional<bool> saved;
        whenDone<bool>(store->setString(kThemeModeKey, "dark"), [&](bool ok) { saved = ok; },
                       [](std::exception_ptr) {});
        QVERIFY(QTest::qWaitFor([&] { return saved.has_value(); }, kestrin::test::kPatienceMs));
        QCOMPARE(*saved, false);
        QCOMPARE(store->getString(kThemeModeKey), QStringLiteral("dark"));
    }
};

// An event loop is needed for the timers and coroutines, but no GUI.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"

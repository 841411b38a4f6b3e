// The child form that adding a child and editing one share: what a change
// tells, the classes and genders its dropdowns offer, a stored gender that is
// none of them, and the gender texts following a change of language.
#include "features/children/child_form_state.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>
#include <QFloat16>
#include <QTest>

using namespace kestrin;

namespace {

SchoolClass schoolClass(const QString &id, const QString &name) {
    SchoolClass c;
    c.id = id;
    c.name = name;
    return c;
}

// Afrikaans for the two gender texts, nothing else.
class GenderTranslator : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int) const override {
        if (QByteArray(context) != "ChildEditSheet")
            return {};
        if (QByteArray(source) == "Male")
            return QStringLiteral("Manlik");
        if (QByteArray(source) == "Female")
            return QStringLiteral("Vroulik");
        return {};
    }
    bool isEmpty() const override { return false; }
};

QStringList labelsOf(const ChoiceListModel &model) {
    QStringList out;
    for (const Choice &c : model.choices())
        out << c.label;
    return out;
}

} // namespace

class TestChildFormState : public QObject {
    Q_OBJECT

private slots:
    // A setter tells a change once; the same value again tells nothing; an
    // empty gender or class is none.
    void changesAreToldOnce() {
        ChildFormState state;
        QSignalSpy form(&state, &ChildFormState::formChanged);
        QVERIFY(state.setFirstName(QStringLiteral("Lerato")));
        QVERIFY(!state.setFirstName(QStringLiteral("Lerato")));
        QVERIFY(state.setGender(QStringLiteral("Female")));
        QVERIFY(state.setGender(QString()));
        QCOMPARE(state.form().gender, std::nullopt);
        QVERIFY(state.setClassId(QStringLiteral("c1")));
        QVERIFY(state.setClassId(QString()));
        QCOMPARE(state.form().classId, std::nullopt);
        QVERIFY(!state.setClassId(std::optional<QString>()));
        QCOMPARE(form.count(), 5);

        QSignalSpy errors(&state, &ChildFormState::errorsChanged);
        const ChildEditErrors missing = validateChildEdit(state.form(), false);
        QVERIFY(!missing.ok());
        QVERIFY(state.setErrors(missing));
        QVERIFY(!state.setErrors(missing));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(state.errors().lastName, missing.lastName);

        // Filling the form anew drops the messages.
        ChildEditForm stored;
        stored.firstName = QStringLiteral("Amahle");
        stored.gender = QStringLiteral("Other");
        state.load(stored);
        QVERIFY(state.errors().ok());
        QCOMPARE(state.form().firstName, QStringLiteral("Amahle"));
        QCOMPARE(errors.count(), 2);
        // A stored gender the dropdown does not offer is kept, and shown as none chosen.
        QCOMPARE(state.gender(), QStringLiteral("Other"));
        QCOMPARE(state.genderShown(), QString());
        state.setGender(QStringLiteral("Male"));
        QCOMPARE(state.genderShown(), QStringLiteral("Male"));
    }

    // The classes as the dropdown offers them: none while they load, the
    // school's in their order once read, the same list again tells nothing.
    void classesBecomeChoices() {
        ChildFormState state;
        QAbstractItemModelTester tester(state.classChoices(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy classes(&state, &ChildFormState::classesChanged);
        QVERIFY(state.classesLoading());
        QVERIFY(!state.classesLoaded());
        QCOMPARE(state.classChoices()->count(), 0);

        QVERIFY(state.setClasses(std::nullopt, false, QStringLiteral("offline")));
        QCOMPARE(state.classesError(), QStringLiteral("offline"));
        QVERIFY(!state.listsClass(QStringLiteral("c1")));

        const QList<SchoolClass> list{schoolClass("c1", "Butterflies"), schoolClass("c2", "Little Lions")};
        QVERIFY(state.setClasses(list, false));
        QVERIFY(!state.setClasses(list, false));
        QCOMPARE(classes.count(), 2);
        QVERIFY(state.classesLoaded());
        QCOMPARE(state.classesError(), QString());
        QCOMPARE(labelsOf(*state.classChoices()), (QStringList{"Butterflies", "Little Lions"}));
        QCOMPARE(state.classChoices()->valueAt(1).toString(), QStringLiteral("c2"));
        QVERIFY(state.listsClass(QStringLiteral("c2")));
        QVERIFY(!state.listsClass(QStringLiteral("c3")));
    }

    // The genders carry their stored form as the value and the text of the
    // language shown, also after the language changed with the form open.
    void genderTextsFollowTheLanguage() {
        ChildFormState state;
        const ChoiceListModel &genders = *state.genderChoices();
        QCOMPARE(genders.valueAt(0).toString(), QStringLiteral("Male"));
        QCOMPARE(genders.valueAt(1).toString(), QStringLiteral("Female"));
        QCOMPARE(labelsOf(genders), (QStringList{"Male", "Female"}));

        GenderTranslator afrikaans;
        QVERIFY(QCoreApplication::installTranslator(&afrikaans));
        QCoreApplication::processEvents();
        QCOMPARE(labelsOf(genders), (QStringList{"Manlik", "Vroulik"}));
        QCOMPARE(genders.valueAt(0).toString(), QStringLiteral("Male"));
        QCOMPARE(genderChoices().at(1).label, QStringLiteral("Vroulik"));

        QCoreApplication::removeTranslator(&afrikaans);
        QCoreApplication::processEvents();
        QCOMPARE(labelsOf(genders), (QStringList{"Male", "Female"}));
    }
};

QTEST_GUILESS_MAIN(TestChildFormState)
#include "tst_child_form_state.moc"

/*
 * Chooses which of the classes branch's views is on show and keeps the overview's cards filled.
 * Two followed providers feed it: the auth state supplies the school's name, the current user
 * supplies the choice made by classListChoice. Both end in setView, which stores the view's values
 * together and signals once. The list of classes is bound when the overview is first chosen, and
 * shown() reads held data again from the second showing on.
 */
#include "class_list_view_model.h"

#include "class_providers.h"
#include "features/auth/auth_providers.h"
#include "viewmodel/read_again.h"

#include <utility>

namespace kestrin {

QList<ClassCardRow> classCardRows(const QList<SchoolClass> &classes) {
    QList<ClassCardRow> rows;
    for (int i = 0; i < classes.size(); ++i) {
        const SchoolClass &c = classes[i];
        // The position matters for the colour: a class without a readable stored colour takes the
        // palette's colour for its place, so it changes colour when the list's order changes.
        rows << ClassCardRow{c.id,
                             c.name,
                             classBadgeLetter(c.name),
                             classCardColour(c.color, i),
                             c.ageGroup.value_or(QString()),
                             classChildrenText(c.childCount)};
    }
    return rows;
}

void ClassListViewModel::attached() {
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        const MaybeUser *held = state.valueOrNull();
        const UserSchoolRole *first = held && *held ? (*held)->primaryRole() : nullptr;
        m_accountSchool = first ? first->schoolName : QString();
        // Loading and Error carry no school name, and an empty name does not wipe the one on show.
        // The other values go back in unchanged, so only a new name can cause a signal here.
        if (m_view != View::Loading && m_view != View::Error && !m_accountSchool.isEmpty())
            setView(m_view, m_ownClassId, m_userError, m_accountSchool, m_showsSchool);
    });
    follow(currentUserProvider, [this](const AsyncValue<MaybeUser> &state) {
        // Only a first load shows Loading. A reload that still holds a value falls through to the
        // choice below, and so does an error with a value, so the page stays up meanwhile.
        if (state.isLoading() && !state.hasValue()) {
            setView(View::Loading, {}, {}, {}, false);
            return;
        }
        if (state.hasError() && !state.hasValue()) {
            setView(View::Error, {}, state.errorText(), {}, false);
            return;
        }
        const MaybeUser user = state.valueOr(MaybeUser{});
        const ClassListChoice choice = classListChoice(user);
        const UserSchoolRole *first = user ? user->primaryRole() : nullptr;
        // The school's name as the account holds it now (Home's header reads
        // the same; a rename elsewhere reaches both).
        const QString school = !m_accountSchool.isEmpty() ? m_accountSchool : first ? first->schoolName : QString();
        switch (choice.view) {
        case ClassListView::Overview:
            setView(View::Overview, {}, {}, school, first != nullptr);
            // A later user state may choose the overview again; the flag keeps that from adding a
            // second binding.
            if (!m_classesBound) {
                m_classesBound = true;
                bindAsync(schoolClassesProvider, &m_classesState, [this](const QList<SchoolClass> &classes) {
                    m_classes.setRecords(classCardRows(classes));
                    // The records are set on each delivery, since names or colours can change at
                    // the same count; the count signals only when it differs.
                    if (m_classCount != classes.size()) {
                        m_classCount = int(classes.size());
                        emit classCountChanged();
                    }
                });
            }
            return;
        case ClassListView::OwnClass:
            setView(View::OwnClass, choice.classId, {}, school, first != nullptr);
            return;
        case ClassListView::NotAssigned:
            setView(View::NotAssigned, {}, {}, school, first != nullptr);
            return;
        }
    });
}

void ClassListViewModel::shown() {
    // Without a container the test returns before the exchange, so such a call does not count as
    // the first showing.
    ProviderContainer *c = container();
    // The first showing has just read everything.
    if (!c || !std::exchange(m_shownBefore, true))
        return;
    readAgainIfHeld(*c, schoolClassesProvider);
    // A teacher's page is the own class's.
    if (m_view == View::OwnClass && !m_ownClassId.isEmpty())
        readAgainIfHeld(*c, classDetailProvider(m_ownClassId));
    // The school's name comes with the account.
    if (m_showsSchool)
        c->notifier(authNotifierProvider).readAgain();
}

void ClassListViewModel::setView(View view, const QString &ownClassId, const QString &error, const QString &school,
                                 bool showsSchool) {
    if (view == m_view && ownClassId == m_ownClassId && error == m_userError && school == m_schoolName &&
        showsSchool == m_showsSchool)
        return;
    // Everything is stored before the signal, so a handler that sees OwnClass also finds its class
    // id.
    m_view = view;
    m_ownClassId = ownClassId;
    m_userError = error;
    m_schoolName = school;
    m_showsSchool = showsSchool;
    emit viewChanged();
}

} // namespace kestrin

#include "moc_class_list_view_model.cpp"

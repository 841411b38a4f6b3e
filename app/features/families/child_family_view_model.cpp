/*
 * Drives the family tab from two ids. Setting the family id leads to bind(), which drops the
 * previous family's subscriptions and listens to the parents and children of the new one; each
 * delivery fills a list model and then its state. Linking and creating run as coroutines behind a
 * shared busy flag: they write through the billing repository, invalidate the providers that
 * changed and call setFamilyId, which leads back to bind(). Because the tab may close during an
 * await, the coroutines work on local copies and check a QPointer before they touch members again.
 */
#include "child_family_view_model.h"

#include "family_providers.h"

#include "core/backend/backend_errors.h"
#include "core/logging.h"
#include "data/repositories/billing_repository.h"
#include "features/auth/auth_providers.h"
#include "features/classes/class_providers.h"
#include "support/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

namespace kestrin {

// Gives one node per parent, in the order received; an empty list gives no nodes.
QList<FamilyParentNode> familyParentNodes(const QList<billing::ParentRecord> &parents) {
    QList<FamilyParentNode> nodes;
    for (const auto &p : parents) {
        // A missing id and an empty one both count as not linked; otherwise an empty id would
        // yield the key "avatars/user/.jpg". The dereference below relies on this check. A parent
        // with user id "u7" gets "avatars/user/u7.jpg".
        const bool linked = p.userId && !p.userId->isEmpty();
        // Only the first letter of the relationship is raised and the rest is kept as written:
        // "mother" becomes "Mother". mid(1) of an empty text is empty, so a missing relationship
        // needs no special case.
        nodes << FamilyParentNode{p.id,
                                  p.fullName,
                                  familyInitial(p.fullName, QStringLiteral("?")),
                                  firstLetterUpper(p.relationship) + p.relationship.mid(1),
                                  linked,
                                  linked ? QStringLiteral("avatars/user/") + *p.userId + QStringLiteral(".jpg") : QString()};
    }
    return nodes;
}

// The initial is the first character of the display name as it stands, so an empty name gives an
// empty initial, without a substitute like the "?" handed over for parents.
QList<FamilyChoice> familyChoices(const QList<billing::Family> &families) {
    QList<FamilyChoice> out;
    for (const auto &f : families)
        out << FamilyChoice{f.id, f.displayName.left(1), f.displayName, familyChildCountText(f.childCount)};
    return out;
}

void ChildFamilyViewModel::setChildId(const QString &id) {
    if (id == m_childId)
        return;
    m_childId = id;
    emit childChanged();
    bind();
}

// Called by QML and, after a successful link, by the coroutines below. The signal also covers
// hasFamily, which is worked out from this id, so the tab switches between tree and linking in the
// same step.
void ChildFamilyViewModel::setFamilyId(const QString &id) {
    if (id == m_familyId)
        return;
    m_familyId = id;
    emit childChanged();
    bind();
}

QString ChildFamilyViewModel::noFamilyText() const {
    // The name goes in through %1 so that translators can place it where their language needs it.
    return tr("%1 is not linked to a family yet.").arg(m_firstName);
}

QString ChildFamilyViewModel::linkTitle() const { return tr("Link %1 to a Family").arg(m_firstName); }

QString ChildFamilyViewModel::familyLocation() const {
    // Encoding keeps the id a single path segment: "a/b" gives "/families/a%2Fb". The encoded
    // bytes are plain ASCII, so fromLatin1 loses nothing.
    return QStringLiteral("/families/") + QString::fromLatin1(QUrl::toPercentEncoding(m_familyId));
}

// May be called before the container exists, when QML sets the ids early; it then does nothing,
// and attached() calls it again. Asking for the family already bound is a no-op, so repeated calls
// do not restart the reads.
void ChildFamilyViewModel::bind() {
    if (!container() || m_familyId == m_boundFamily)
        return;
    // Recorded even when the new id is empty, before the return below. Going from "f1" to none and
    // back to "f1" therefore binds again instead of being taken for no change.
    m_boundFamily = m_familyId;
    // The old family's listeners go first, so a late answer for it cannot fill the models of the
    // new one.
    m_familySubscriptions.clear();
    if (!hasFamily())
        return;
    ProviderContainer &c = *container();
    // The callbacks capture this, which is why their subscriptions are kept in a member and not
    // left to outlive the view model.
    m_familySubscriptions.push_back(c.listen(familyParentsProvider(m_familyId),
                                      [this](const auto *, const AsyncValue<QList<billing::ParentRecord>> &state) {
                                          // A state without a value, such as a first load or a
                                          // plain failure, leaves the rows and the count alone and
                                          // changes just the state.
                                          if (const auto *parents = state.valueOrNull()) {
                                              m_parents.setRecords(familyParentNodes(*parents));
                                              m_parentCount = int(parents->size());
                                              emit treeChanged();
                                          }
                                          // Set after the rows, so a page that reacts to the state
                                          // finds the model already filled.
                                          m_parentsState.set(state);
                                      }));
    m_familySubscriptions.push_back(c.listen(familyChildrenProvider(m_familyId), [this](const auto *,
                                                                                 const AsyncValue<QList<Child>> &state) {
        if (const auto *children = state.valueOrNull()) {
            // Today comes from the clock provider, so tests can fix the date the ages are counted
            // from.
            const QDate today = container()->read(clockProvider)->today();
            QList<FamilyChildNode> nodes;
            for (const Child &child : *children)
                nodes << FamilyChildNode{child.id, child.firstName, child.initials(), child.photoUrl.value_or(QString()),
                                         child.ageDisplay(today), child.id == m_childId};
            // The count is of the delivered list, the child shown included. Without siblings to
            // show, the model is emptied, even though the list may hold that child.
            const bool siblings = familyTreeShowsSiblings(int(children->size()));
            m_children.setRecords(siblings ? nodes : QList<FamilyChildNode>{});
            if (siblings != m_showsSiblings) {
                m_showsSiblings = siblings;
            }
            emit treeChanged();
        }
        m_childrenState.set(state);
    }));
    // The listen above answers the states current now; start the loads.
    m_parentsState.set(c.read(familyParentsProvider(m_familyId)));
    m_childrenState.set(c.read(familyChildrenProvider(m_familyId)));
}

// Signals only a real change, so clearing a flag that is already clear costs nothing.
void ChildFamilyViewModel::setBusy(bool on) {
    if (on == m_busy)
        return;
    m_busy = on;
    emit busyChanged();
}

// Each call replaces the list as a whole. The loaded flag turns true on success and on failure
// alike and is not set back afterwards, so it means "an answer has come once", not "the list is
// fresh".
void ChildFamilyViewModel::loadChoices() {
    if (!container())
        return;
    auto task = container()->future(familiesProvider);
    Subscription keep = container()->listen(familiesProvider, [](const auto *, const auto &) {});
    // Both callbacks share this one subscription, which keeps a listener on the provider until the
    // read has ended and they are released.
    auto held = std::make_shared<Subscription>(std::move(keep));
    run(
        std::move(task),
        [this, held](QList<billing::Family> families) {
            m_choices.setRecords(familyChoices(families));
            m_choicesLoaded = true;
            emit choicesChanged();
        },
        [this, held](std::exception_ptr error) {
            qCWarning(lcFamilies).noquote() << "[Families] families for linking:" << errorMessage(error);
            m_choices.setRecords({});
            // Set on failure too, or the sheet would go on waiting for a list that does not come.
            m_choicesLoaded = true;
            emit choicesChanged();
        });
}

namespace {

// The child's record and the families list change with a link. Both outlive
// the tab, so they are refreshed also when it closed while the link was sent
// (while the container itself is there).
void refreshAfterLink(ProviderContainer *container, const QPointer<QObject> &alive, const QString &childId) {
    // Watches the container's context object; once that is gone, the raw container pointer must
    // not be used.
    if (!alive)
        return;
    container->invalidate(childDetailProvider(childId));
    // The choices carry each family's child count, which the link has just changed.
    container->invalidate(familiesProvider);
}

} // namespace

// The id is taken by value because the coroutine is suspended while the caller goes on; a
// reference could dangle by the time it resumes. Only backend errors turn into false here, other
// exceptions reach the error callback in link().
QCoro::Task<bool> ChildFamilyViewModel::linkTo(QString familyId) {
    QPointer<ChildFamilyViewModel> self(this);
    ProviderContainer *c = container();
    const QPointer<QObject> alive(c->context());
    const auto repo = c->read(billingRepositoryProvider);
    // Copied before the await, since the tab may be showing another child when the answer comes.
    const QString childId = m_childId;
    try {
        auto assign = repo->assignChildToFamily(childId, familyId);
        co_await assign;
    } catch (const BackendException &e) {
        qCWarning(lcFamilies).noquote() << "[Families] link child failed:" << e.message();
        co_return false;
    }
    // Uses locals alone, so it can run before the check that this object still exists.
    refreshAfterLink(c, alive, childId);
    if (!self)
        co_return true;
    // The family is applied only if the tab still shows the child that was linked; another child
    // must not inherit it. linked() is emitted either way.
    if (m_childId == childId)
        setFamilyId(familyId);
    emit linked();
    co_return true;
}

// Two writes in a row, creation and then the link, with no rollback between them. False covers a
// closed tab, a user without a school and a failure of either write; the tab closing after both
// writes still gives true.
QCoro::Task<bool> ChildFamilyViewModel::createAndLink() {
    QPointer<ChildFamilyViewModel> self(this);
    ProviderContainer *c = container();
    const QPointer<QObject> alive(c->context());
    auto userTask = c->future(currentUserProvider);
    const MaybeUser user = co_await userTask;
    if (!self)
        co_return false;
    const std::optional<QString> school = user ? user->schoolId() : std::nullopt;
    if (!school)
        co_return false;
    const auto repo = container()->read(billingRepositoryProvider);
    // Taken after the user is known and before the first write, so both writes and the message
    // concern the same child whatever the tab shows later.
    const QString childId = m_childId;
    const QString firstName = m_firstName;
    billing::Family family;
    try {
        auto create = repo->createFamily(newFamilyName(m_lastName), *school, std::nullopt);
        family = co_await create;
    } catch (const BackendException &e) {
        qCWarning(lcFamilies).noquote() << "[Families] create family failed:" << e.message();
        co_return false;
    }
    try {
        auto assign = repo->assignChildToFamily(childId, family.id);
        co_await assign;
    } catch (const BackendException &e) {
        // The new family stays, without the child.
        qCWarning(lcFamilies).noquote() << "[Families] link child to the new family failed:" << e.message();
        // The family exists although the link failed, so the list is read again to include it.
        if (alive)
            c->invalidate(familiesProvider);
        co_return false;
    }
    refreshAfterLink(c, alive, childId);
    if (!self)
        co_return true;
    // The tab shows the new family at once (its "Create New Family" gone)
    // before the action stops being busy; the child's profile confirms it
    // when it has read the child again.
    if (m_childId == childId)
        setFamilyId(family.id);
    emit created(tr("Created \"%1\" and linked %2").arg(family.displayName, firstName));
    co_return true;
}

// The busy flag is shared with createFamily(), so a link and a creation cannot run side by side
// from here.
void ChildFamilyViewModel::link(const QString &familyId) {
    if (m_busy || !container())
        return;
    setBusy(true);
    // Both outcomes clear the flag; if one did not, the tab would refuse every later link or
    // creation.
    run(linkTo(familyId), [this](bool) { setBusy(false); }, [this](std::exception_ptr) { setBusy(false); });
}

void ChildFamilyViewModel::createFamily() {
    if (m_busy || !container())
        return;
    setBusy(true);
    run(createAndLink(), [this](bool) { setBusy(false); }, [this](std::exception_ptr) { setBusy(false); });
}

} // namespace kestrin

#include "moc_child_family_view_model.cpp"

/*
 * Declares the row records and the view model that feed the family tab. QML writes the child's id,
 * name and family id; the family id decides between the tree and the linking view and which
 * providers are followed. Provider answers end up in three list models, each with row records of
 * display-ready text. The properties are grouped under a few signals, so a member may change only
 * together with its group's emit. The invokable link() and createFamily() wrap the two public
 * coroutines and add the checks these leave out.
 */
#pragma once

// The Family tab of a child's profile: the family as a small tree (parents
// above, the children below), or, without a family, linking the child to an
// existing family of the school or creating one named after the child.

#include "family_views.h"

#include "viewmodel/async_state.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QQmlEngine>

namespace kestrin {

// One parent as the tree draws it, with text already prepared by familyParentNodes().
struct FamilyParentNode {
    QString id;
    QString fullName;
    QString initial;
    // For display, with the first letter raised, so do not compare it with the stored
    // relationship.
    QString relationship;
    // True only for a parent record with a non-empty user id; avatarKey is empty otherwise.
    bool appLinked = false;
    QString avatarKey; // "avatars/user/<id>.jpg" for a linked account
    bool operator==(const FamilyParentNode &) const = default;
};

// One child of the family, the child whose profile is open included.
struct FamilyChildNode {
    QString id;
    QString firstName;
    QString initials;
    // Empty when the child has no photo, which leaves the initials to show.
    QString photoUrl;
    // Worked out for the day on which the list arrived; it does not move on by itself at midnight.
    QString ageText;
    // Settled when the children arrive, by comparing the row's id with the tab's child id.
    bool isSelf = false;
    // Equality takes in the age text and isSelf, so a row differs once either changes, even for
    // the same child.
    bool operator==(const FamilyChildNode &) const = default;
};

struct FamilyChoice {
    QString id;
    QString initial;
    QString name;
    // The wording for the number of children, made when the row is built and not a number to count
    // with.
    QString countText;
    bool operator==(const FamilyChoice &) const = default;
};

QList<FamilyParentNode> familyParentNodes(const QList<billing::ParentRecord> &parents);
QList<FamilyChoice> familyChoices(const QList<billing::Family> &families);

class ChildFamilyViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString childId READ childId WRITE setChildId NOTIFY childChanged)
    Q_PROPERTY(QString familyId READ familyId WRITE setFamilyId NOTIFY childChanged)
    Q_PROPERTY(QString firstName MEMBER m_firstName NOTIFY childChanged)
    Q_PROPERTY(QString lastName MEMBER m_lastName NOTIFY childChanged)
    Q_PROPERTY(QString initials MEMBER m_initials NOTIFY childChanged)
    Q_PROPERTY(QString photoUrl MEMBER m_photoUrl NOTIFY childChanged)
    Q_PROPERTY(QString ageText MEMBER m_ageText NOTIFY childChanged)
    Q_PROPERTY(bool hasFamily READ hasFamily NOTIFY childChanged)
    Q_PROPERTY(kestrin::AsyncState *parentsState READ parentsState CONSTANT)
    Q_PROPERTY(QAbstractItemModel *parents READ parents CONSTANT)
    Q_PROPERTY(int parentCount READ parentCount NOTIFY treeChanged)
    Q_PROPERTY(kestrin::AsyncState *childrenState READ childrenState CONSTANT)
    Q_PROPERTY(QAbstractItemModel *familyChildren READ familyChildren CONSTANT)
    Q_PROPERTY(bool showsSiblings READ showsSiblings NOTIFY treeChanged)
    Q_PROPERTY(QAbstractItemModel *familyChoices READ familyChoicesModel CONSTANT)
    Q_PROPERTY(int familyChoiceCount READ familyChoiceCount NOTIFY choicesChanged)
    Q_PROPERTY(bool choicesLoaded READ choicesLoaded NOTIFY choicesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString noFamilyText READ noFamilyText NOTIFY childChanged)
    Q_PROPERTY(QString linkTitle READ linkTitle NOTIFY childChanged)

public:
    using ViewModel::ViewModel;

    QString childId() const { return m_childId; }
    void setChildId(const QString &id);
    QString familyId() const { return m_familyId; }
    void setFamilyId(const QString &id);
    // Derived from the family id on each call, so there is no separate flag to keep in step; the
    // id's signal childChanged covers it.
    bool hasFamily() const { return familyTabView(m_familyId) == FamilyTabView::Tree; }
    AsyncState *parentsState() { return &m_parentsState; }
    QAbstractItemModel *parents() { return &m_parents; }
    // The number of parents last delivered. It stays as it was while a new read is loading.
    int parentCount() const { return m_parentCount; }
    AsyncState *childrenState() { return &m_childrenState; }
    QAbstractItemModel *familyChildren() { return &m_children; }
    bool showsSiblings() const { return m_showsSiblings; }
    QAbstractItemModel *familyChoicesModel() { return &m_choices; }
    // Reads the model directly, so choicesChanged has to be emitted after the rows are replaced,
    // not before.
    int familyChoiceCount() const { return int(m_choices.rowCount()); }
    bool choicesLoaded() const { return m_choicesLoaded; }
    bool busy() const { return m_busy; }
    QString noFamilyText() const;
    QString linkTitle() const;

    // Loads the school's families for the link sheet (an empty list when they
    // cannot be read).
    Q_INVOKABLE void loadChoices();
    // Links the child to a family; on success the profile reloads and
    // linked() is emitted. A failure is logged and leaves everything as it was.
    Q_INVOKABLE void link(const QString &familyId);
    // Creates "<last name> Family" in the user's school and links the child.
    Q_INVOKABLE void createFamily();
    Q_INVOKABLE QString familyLocation() const;

    // Unlike link(), this neither checks nor sets the busy flag, and it uses the container without
    // a test, so a direct caller must make sure the view model is attached.
    QCoro::Task<bool> linkTo(QString familyId);
    // The same preconditions hold here. A false result does not prove that nothing was made: the
    // family may exist without the child.
    QCoro::Task<bool> createAndLink();

signals:
    // Also announces the texts built from the first name, so a new name refreshes noFamilyText and
    // linkTitle. Writing one of the MEMBER properties from QML emits it without a setter.
    void childChanged();
    void treeChanged();
    void choicesChanged();
    void busyChanged();
    // Sent for a link to an existing family; creating one reports through created() instead.
    void linked();
    // Carries a finished, translated sentence for the user, not an id.
    void created(const QString &message);

protected:
    // Picks up a family id that was set before there was a container to listen on.
    void attached() override { bind(); }

private:
    void bind();
    void setBusy(bool on);

    QString m_childId;
    QString m_familyId;
    // The family the subscriptions belong to. It lags behind m_familyId until bind() has run with
    // a container, and that difference is what makes bind() act.
    QString m_boundFamily;
    QString m_firstName;
    QString m_lastName;
    QString m_initials;
    QString m_photoUrl;
    QString m_ageText;
    int m_parentCount = 0;
    bool m_showsSiblings = false;
    bool m_choicesLoaded = false;
    bool m_busy = false;
    // Holds two subscriptions, parents and children, while a family is bound, and none without
    // one. Clearing it is how bind() lets go of a family.
    std::vector<Subscription> m_familySubscriptions;
    AsyncState m_parentsState;
    AsyncState m_childrenState;
    // The role names are what the QML delegates use; the id is given once as the role parentId and
    // once more, at the end, as the record's id.
    RecordListModel<FamilyParentNode> m_parents{{{"parentId", &FamilyParentNode::id},
                                                 {"fullName", &FamilyParentNode::fullName},
                                                 {"initial", &FamilyParentNode::initial},
                                                 {"relationship", &FamilyParentNode::relationship},
                                                 {"appLinked", &FamilyParentNode::appLinked},
                                                 {"avatarKey", &FamilyParentNode::avatarKey}},
                                                &FamilyParentNode::id};
    // Deliberately empty when the tree shows no siblings, so its row count is not the family's
    // number of children.
    RecordListModel<FamilyChildNode> m_children{{{"childId", &FamilyChildNode::id},
                                                 {"firstName", &FamilyChildNode::firstName},
                                                 {"initials", &FamilyChildNode::initials},
                                                 {"photoUrl", &FamilyChildNode::photoUrl},
                                                 {"ageText", &FamilyChildNode::ageText},
                                                 {"isSelf", &FamilyChildNode::isSelf}},
                                                &FamilyChildNode::id};
    // Filled by loadChoices() alone, so it has no rows until the link sheet asks for them.
    RecordListModel<FamilyChoice> m_choices{{{"familyId", &FamilyChoice::id},
                                             {"initial", &FamilyChoice::initial},
                                             {"name", &FamilyChoice::name},
                                             {"countText", &FamilyChoice::countText}},
                                            &FamilyChoice::id};
};

} // namespace kestrin

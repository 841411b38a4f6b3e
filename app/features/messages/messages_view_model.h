#pragma once

// The list of conversations with parents (kept current by the live changes
// of the messages) and the sheet that starts a new conversation, with its
// child picker.

#include "message_changes.h"
#include "message_providers.h"

#include "data/repositories/message_repository.h"

#include "data/models/child.h"
#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QHash>
#include <QQmlEngine>

#include <functional>
#include <memory>

namespace kestrin {

struct ThreadRow {
    QString threadId;
    QString subject;
    QString childName;   // empty: not about a child
    QString lastBody;
    bool hasLast = false;
    QString timeText;    // empty without a last message
    bool unread = false;
    QString unreadText;  // empty: no badge
    bool closed = false;
    bool operator==(const ThreadRow &) const = default;
};

// The tile of one thread, with `now` for the time of its last message.
ThreadRow threadRow(const MessageThread &thread, const QDateTime &now);

// The path of a conversation.
QString threadLocation(const QString &threadId);

class MessagesViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *threads READ threads CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    using ViewModel::ViewModel;
    ~MessagesViewModel() override;

    AsyncState *state() { return &m_state; }
    QAbstractItemModel *threads() { return &m_threads; }
    int count() const { return int(m_threads.rowCount()); }
    bool refreshing() const { return m_refreshing; }

    // Pull-to-refresh: loads the list again.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE QString locationOf(const QString &threadId) const { return threadLocation(threadId); }

    // The live feed of the list (null before the view model is attached).
    MessageChanges *changes() const { return m_changes.get(); }

signals:
    void countChanged();
    void refreshingChanged();

protected:
    void attached() override;

private:
    void setRefreshing(bool on);

    AsyncState m_state;
    bool m_refreshing = false;
    std::unique_ptr<MessageChanges> m_changes;
    RecordListModel<ThreadRow> m_threads{{{"threadId", &ThreadRow::threadId},
                                          {"subject", &ThreadRow::subject},
                                          {"childName", &ThreadRow::childName},
                                          {"lastBody", &ThreadRow::lastBody},
                                          {"hasLast", &ThreadRow::hasLast},
                                          {"timeText", &ThreadRow::timeText},
                                          {"unread", &ThreadRow::unread},
                                          {"unreadText", &ThreadRow::unreadText},
                                          {"closed", &ThreadRow::closed}},
                                         &ThreadRow::threadId};
};

struct ChildChoiceRow {
    QString childId;
    QString name;
    QString className;
    QString initials;
    QString photoUrl;
    bool operator==(const ChildChoiceRow &) const = default;
};

// Starts a conversation: `body` and `subject` as given, for the signed-in
// user's first school; none without a user or a role. The new thread goes to
// the top of the held thread list.
QCoro::Task<std::optional<MessageThread>> startThread(ProviderContainer *container, QString subject, QString body,
                                                      std::optional<QString> childId,
                                                      MessageRepository::NewThreadIds ids = {});

// A conversation whose start has not been confirmed: its ids and what it said.
struct UnsentThread {
    MessageRepository::NewThreadIds ids;
    QString subject;
    QString body;
    std::optional<QString> childId;
    bool operator==(const UnsentThread &other) const {
        return ids.clientId == other.ids.clientId && ids.messageId == other.ids.messageId &&
               subject == other.subject && body == other.body && childId == other.childId;
    }
};
// The conversation to start: the unconfirmed one again when it says the same
// (a retry keeps its ids, so the backend stores it once), else a new one with
// ids from `newId()`.
UnsentThread threadIdsForSend(const std::optional<UnsentThread> &unsent, const QString &subject, const QString &body,
                              const std::optional<QString> &childId, const std::function<QString()> &newId);

// The conversation being started, kept until it is known made: the sheet
// opened again after a failure, or after the app was stopped mid-way (killed,
// a crash, a power cut), offers it again and sends it under the same ids, so
// the backend stores it once. Kept in the local store (the entity cache's
// "unsent_threads", per signed-in user) before the request leaves, and in
// memory when the store cannot keep it.
class UnsentThreads {
public:
    static constexpr const char *kKind = "unsent_threads";

    // Without a cache the conversation lives in memory only.
    explicit UnsentThreads(std::shared_ptr<EntityCacheService> cache = {});

    // The signed-in user's unconfirmed conversation, if any.
    QCoro::Task<std::optional<UnsentThread>> read();
    // Kept (in place of any other) before it is sent.
    QCoro::Task<void> keep(UnsentThread thread);
    // The conversation sent under `clientId` is known made.
    QCoro::Task<void> release(QString clientId);

private:
    QString owner() const;

    std::shared_ptr<EntityCacheService> m_cache;
    QHash<QString, UnsentThread> m_kept; // by user
};
// For the life of the container, whatever screen is open.
extern const Provider<std::shared_ptr<UnsentThreads>> unsentThreadsProvider;

// Sends a conversation: kept first, released once made.
QCoro::Task<std::optional<MessageThread>> sendUnsentThread(ProviderContainer *container, UnsentThread thread);

class NewThreadViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString subject MEMBER m_subject NOTIFY subjectChanged)
    Q_PROPERTY(QString message MEMBER m_message NOTIFY messageChanged)
    Q_PROPERTY(bool hasChild READ hasChild NOTIFY childChanged)
    Q_PROPERTY(QString childName READ childName NOTIFY childChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool childrenReady READ childrenReady NOTIFY childrenReadyChanged)
    Q_PROPERTY(QAbstractItemModel *pickerChildren READ pickerChildren CONSTANT)
    Q_PROPERTY(QString pickerQuery READ pickerQuery WRITE setPickerQuery NOTIFY pickerChanged)
    Q_PROPERTY(int pickerCount READ pickerCount NOTIFY pickerChanged)
    Q_PROPERTY(QString pickerEmptyText READ pickerEmptyText NOTIFY pickerChanged)

public:
    using ViewModel::ViewModel;

    bool hasChild() const { return m_child.has_value(); }
    QString childName() const { return m_child ? m_child->fullName() : QString(); }
    std::optional<QString> childId() const { return m_child ? std::optional<QString>(m_child->id) : std::nullopt; }
    bool sending() const { return m_sending; }
    bool childrenReady() const { return m_children.has_value(); }
    QAbstractItemModel *pickerChildren() { return &m_picker; }
    QString pickerQuery() const { return m_pickerQuery; }
    void setPickerQuery(const QString &query);
    int pickerCount() const { return int(m_picker.rowCount()); }
    QString pickerEmptyText() const;

    // Readies the picker; false while the children are loading or failed.
    Q_INVOKABLE bool openChildPicker();
    Q_INVOKABLE void childPicked(const QString &childId);
    Q_INVOKABLE void clearChild();
    Q_INVOKABLE void send();

signals:
    void subjectChanged();
    void messageChanged();
    void childChanged();
    void sendingChanged();
    void childrenReadyChanged();
    void pickerChanged();
    // A snack bar along the bottom edge.
    void notice(const QString &text);
    // The thread was made: the sheet closes and the conversation opens.
    void created(const QString &location, const QString &subject);

protected:
    void attached() override;
    void showError(const QString &text) override { emit notice(text); }

private:
    void refreshPicker();
    // The conversation kept from an earlier send fills an untouched sheet.
    void offerUnsent(const UnsentThread &unsent);
    void selectPendingChild();

    QString m_subject;
    QString m_message;
    std::optional<Child> m_child;
    std::optional<UnsentThread> m_unsent; // the last start not confirmed
    std::optional<QString> m_pendingChildId; // of an offered conversation, until the children load
    std::optional<QList<Child>> m_children;
    // From the click until the thread is made and the sheet closes.
    BusyFlag m_sending{this, &NewThreadViewModel::sendingChanged};
    QString m_pickerQuery;
    QList<Child> m_pickerShown;
    RecordListModel<ChildChoiceRow> m_picker{{{"childId", &ChildChoiceRow::childId},
                                              {"name", &ChildChoiceRow::name},
                                              {"className", &ChildChoiceRow::className},
                                              {"initials", &ChildChoiceRow::initials},
                                              {"photoUrl", &ChildChoiceRow::photoUrl}},
                                             &ChildChoiceRow::childId};
};

} // namespace kestrin

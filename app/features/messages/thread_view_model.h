#pragma once

// One conversation: its messages in bubbles under day labels, kept current
// by the live changes of the thread, the input and its send, and closing
// and reopening.

#include "message_changes.h"
#include "message_providers.h"

#include "viewmodel/record_list_model.h"
#include "viewmodel/view_model.h"

#include <QColor>
#include <QPointer>
#include <QQmlEngine>

#include <functional>
#include <memory>
#include <optional>

namespace kestrin {

struct MessageRow {
    QString messageId;
    QString body;
    bool mine = false;
    QString senderName; // others' messages: the name, else "Parent"
    QString timeText;   // "HH:mm"
    bool read = false;
    QString dayLabel;   // above the first message of a day; else empty
    bool operator==(const MessageRow &) const = default;
};

// The rows of a conversation for the user `userId` (empty without one) on
// the local date `today`, in the active language ("af" or "en").
QList<MessageRow> messageRows(const QList<Message> &messages, const QString &userId, const QDate &today,
                              const QString &language);

// A message whose send has not been confirmed: its id and body.
struct UnsentMessage {
    QString id;
    QString body;
    bool operator==(const UnsentMessage &) const = default;
};
// The message to send `body` as: the unconfirmed one again when its body is
// the same (a retry keeps the id), else a new one with `newId()`.
UnsentMessage messageIdForSend(const std::optional<UnsentMessage> &unsent, const QString &body,
                               const std::function<QString()> &newId);

class ThreadViewModel : public ViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString threadId READ threadId WRITE setThreadId NOTIFY threadIdChanged)
    Q_PROPERTY(bool isClosed READ isClosedParameter WRITE setClosedParameter NOTIFY closedChanged)
    Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY closedChanged)
    Q_PROPERTY(kestrin::AsyncState *state READ state CONSTANT)
    Q_PROPERTY(QAbstractItemModel *messages READ messages CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(QColor readTickColour READ readTickColour CONSTANT)

public:
    // The tick of a message of mine that was read.
    static constexpr QRgb kReadTick = 0xFF53BDEB;

    using ViewModel::ViewModel;
    ~ThreadViewModel() override;

    QString threadId() const { return m_threadId; }
    void setThreadId(const QString &id);
    bool isClosedParameter() const { return m_closedParameter; }
    void setClosedParameter(bool closed);
    // The backend's flag once read, the opener's until then.
    bool closed() const { return m_closedRead.value_or(m_closedParameter); }
    QString statusText() const;
    AsyncState *state() { return &m_state; }
    QAbstractItemModel *messages() { return &m_messages; }
    int count() const { return int(m_messages.rowCount()); }
    bool sending() const { return m_sending; }
    QString draft() const { return m_draft; }
    void setDraft(const QString &text);
    QColor readTickColour() const { return QColor::fromRgba(kReadTick); }

    // Sends the input (trimmed; blanks only send nothing). The input is
    // emptied at once and, when the message cannot be sent, gets its text back.
    Q_INVOKABLE void send();
    Q_INVOKABLE void closeConversation();
    Q_INVOKABLE void reopenConversation();

    MessageChanges *changes() const { return m_changes.get(); }

signals:
    void threadIdChanged();
    void closedChanged();
    void countChanged();
    void sendingChanged();
    void draftChanged();
    // A message was sent: the list scrolls to its end.
    void sent();
    // A failed send: a red snack bar along the bottom edge.
    void sendFailed(const QString &text);

protected:
    void attached() override;

private:
    void showRows();
    void setSending(bool on);
    void setClosedRead(bool closed);
    void changeClosed(bool closed);

    QString m_threadId;
    bool m_valid = false;
    bool m_closedParameter = false;
    std::optional<bool> m_closedRead;
    std::optional<QList<Message>> m_held;
    std::optional<QString> m_userId;
    QString m_language = QStringLiteral("en");
    bool m_sending = false;
    std::optional<UnsentMessage> m_unsent; // the last message not confirmed sent
    QString m_draft;
    AsyncState m_state;
    std::unique_ptr<MessageChanges> m_changes;
    QPointer<QObject> m_containerAlive; // the container's own object: null once it is gone
    RecordListModel<MessageRow> m_messages{{{"messageId", &MessageRow::messageId},
                                            {"body", &MessageRow::body},
                                            {"mine", &MessageRow::mine},
                                            {"senderName", &MessageRow::senderName},
                                            {"timeText", &MessageRow::timeText},
                                            {"read", &MessageRow::read},
                                            {"dayLabel", &MessageRow::dayLabel}},
                                           &MessageRow::messageId};
};

} // namespace kestrin

/*
 * Turns the messages of one thread into display rows and carries sends, the read mark and closing
 * to the backend. The thread id has to be set before attached() runs, because the check of the id,
 * the queries and the live changes are all set up there. Messages, user and language arrive
 * separately; each is kept in a member and followed by showRows(), which rebuilds the rows from
 * what is held. A live change only invalidates the thread's messages, and the new list comes back
 * through the same binding. Sends and closing run asynchronously and settle their flags in
 * callbacks.
 */
#include "thread_view_model.h"

#include <QUuid>

#include "message_rules.h"

#include "core/backend/backend_client_provider.h"
#include "data/repositories/message_repository.h"
#include "features/auth/signed_in_user.h"
#include "providers/theme_mode_provider.h"
#include "support/clock.h"

#include <QTimer>

namespace kestrin {

namespace {

// "af" or "en": the language the app shows.
QString languageOf(const LocaleChoice &choice) {
    // Without a choice the system language decides. A choice such as "af_ZA" gives "af"; any
    // language other than Afrikaans falls back to "en".
    const bool afrikaans = choice ? choice->startsWith(QLatin1String("af"))
                                  : QLocale::system().language() == QLocale::Afrikaans;
    return afrikaans ? QStringLiteral("af") : QStringLiteral("en");
}

std::optional<QString> senderOf(const PostgresChangePayload &change) {
    const auto it = change.newRecord.find("sender_id");
    // The field can be absent or null in a change record, and get<std::string>() throws on a value
    // that is not a string.
    if (it == change.newRecord.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QList<MessageRow> messageRows(const QList<Message> &messages, const QString &userId, const QDate &today,
                              const QString &language) {
    QList<MessageRow> rows;
    rows.reserve(messages.size());
    QDate previous;
    for (const Message &m : messages) {
        // Converted before the date is taken, so day labels follow local days: 22:30 UTC at UTC+2
        // is 00:30 and belongs to the next day.
        const QDateTime at = m.createdAt.toLocalTime();
        MessageRow r;
        r.messageId = m.id;
        r.body = m.body;
        // Without a user nothing is mine, not even a message whose sender id is empty too.
        r.mine = !userId.isEmpty() && m.senderId == userId;
        r.senderName = m.senderName.value_or(QCoreApplication::translate("ThreadScreen", "Parent"));
        r.timeText = at.toString(QStringLiteral("HH:mm"));
        r.read = m.readAt.has_value();
        // Only neighbours are compared, so the messages must come in time order; dates Monday,
        // Tuesday, Monday would give three labels. The first row gets its label whatever its date.
        if (rows.isEmpty() || at.date() != previous)
            r.dayLabel = dayDividerLabel(at.date(), today, language);
        previous = at.date();
        rows << r;
    }
    return rows;
}

ThreadViewModel::~ThreadViewModel() {
    m_changes.reset(); // leaves the channel
    // The list reloads its unread counts and last messages.
    if (m_containerAlive)
        container()->invalidate(messageThreadsProvider);
}

void ThreadViewModel::setThreadId(const QString &id) {
    if (id == m_threadId)
        return;
    // attached() has bound its queries and channel to the id by then, so a later id would not move
    // them to another thread.
    if (isAttached()) {
        qWarning("ThreadViewModel: the thread is set once, before the view model is attached");
        return;
    }
    m_threadId = id;
    emit threadIdChanged();
}

void ThreadViewModel::setClosedParameter(bool closed) {
    if (closed == m_closedParameter)
        return;
    const bool before = this->closed();
    m_closedParameter = closed;
    if (this->closed() != before)
        emit closedChanged();
}

void ThreadViewModel::setClosedRead(bool closed) {
    // closed() is compared rather than the member: a first read of true over an opener's false
    // emits, a first read that agrees with the opener's flag does not.
    const bool before = this->closed();
    m_closedRead = closed;
    if (this->closed() != before)
        emit closedChanged();
}

QString ThreadViewModel::statusText() const { return closed() ? tr("Closed") : tr("Active"); }

void ThreadViewModel::setDraft(const QString &text) {
    if (text == m_draft)
        return;
    m_draft = text;
    emit draftChanged();
}

void ThreadViewModel::attached() {
    m_containerAlive = container()->context();
    follow(authNotifierProvider, [this](const AsyncValue<MaybeUser> &state) {
        // The user decides which rows are mine, so a sign-in or sign-out rebuilds the rows already
        // shown.
        m_userId = signedInUserIdOf(state);
        showRows();
    });
    onChange(localeProvider, [this](const LocaleChoice &choice) {
        m_language = languageOf(choice);
        showRows();
    });
    // The starting language, set before the messages are bound so that the first rows already use
    // it.
    m_language = languageOf(container()->read(localeProvider));

    // A thread id that is not one reaches neither a query nor a channel.
    m_valid = isThreadId(m_threadId);
    // With m_valid left false, send() and changeClosed() also return early.
    if (!m_valid) {
        m_state.apply(AsyncState::Status::Error, false, tr("This conversation could not be found."));
        return;
    }
    const QString id = m_threadId;
    bindAsync(threadMessagesProvider(id), &m_state, [this](const QList<Message> &messages) {
        m_held = messages;
        showRows();
    });
    follow(threadClosedProvider(id), [this](const AsyncValue<bool> &state) {
        if (const bool *closed = state.valueOrNull())
            setClosedRead(*closed);
    });

    SupabaseClient *client = liveClientOf(*container());
    ProviderContainer *c = container();
    // m_userId is read when a change arrives, not when the channel is set up, so a user who
    // becomes known later is taken into account.
    std::function<bool(const PostgresChangePayload &)> counts = [this](const PostgresChangePayload &change) {
        return changeReloadsThread(senderOf(change), m_userId);
    };
    // Without a live client the conversation still loads and sends; it just gets no live changes.
    if (client)
        m_changes = std::make_unique<MessageChanges>(
        *client, QStringLiteral("thread-") + id, QStringLiteral("thread_id=eq.") + id, std::move(counts),
        [c, id] { c->invalidate(threadMessagesProvider(id)); }, this);

    // Read once, when the conversation is first shown; a failure says nothing.
    QTimer::singleShot(0, this, [this, id] {
        // Runs from the event loop after attached() has returned, and is dropped if the view model
        // is destroyed first.
        run(container()->notifier(threadMessagesProvider(id)).markRead(), [] {}, [](std::exception_ptr) {});
    });
}

void ThreadViewModel::showRows() {
    // No list yet is different from an empty list, which does go through and shows zero rows.
    if (!m_held || !container())
        return;
    const QDate today = nowFunction(container()->read(clockProvider))().date();
    const int before = count();
    m_messages.setRecords(messageRows(*m_held, m_userId.value_or(QString()), today, m_language));
    if (count() != before)
        emit countChanged();
}

UnsentMessage messageIdForSend(const std::optional<UnsentMessage> &unsent, const QString &body,
                               const std::function<QString()> &newId) {
    // If "Hi" fails and is sent again, it keeps its id; "Hi!" gets a new one. A confirmed send
    // clears the held message, so a second "Hi" after that is a new message.
    if (unsent && unsent->body == body)
        return *unsent;
    return UnsentMessage{newId(), body};
}

void ThreadViewModel::setSending(bool on) {
    if (on == m_sending)
        return;
    m_sending = on;
    emit sendingChanged();
}

void ThreadViewModel::send() {
    const QString body = m_draft.trimmed();
    // One send at a time: m_unsent has room for a single message, and a second send would
    // overwrite the first one's id.
    if (body.isEmpty() || m_sending || !m_valid || !container())
        return;
    // The text as typed, with its outer blanks, so that a failure gives back exactly that and not
    // the trimmed body.
    const QString typed = m_draft;
    // A message sent again after a failure keeps its id: if the first send
    // did reach the backend, it is stored once.
    m_unsent = messageIdForSend(m_unsent, body, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
    const QString id = m_unsent->id;
    setSending(true);
    setDraft(QString());
    run(
        container()->notifier(threadMessagesProvider(m_threadId)).sendMessage(body, id),
        [this, typed](std::optional<Message> stored) {
            // Cleared before the signals below, so a handler of them can already send again.
            setSending(false);
            if (stored) {
                m_unsent.reset();
                emit sent();
            } else {
                // Nobody signed in: nothing went out, and the user is told.
                setDraft(restoredDraft(typed, m_draft));
                emit sendFailed(tr("You are signed out. Sign in again to send this message."));
            }
        },
        [this, typed](std::exception_ptr error) {
            // m_unsent is kept here, which is what lets the next try with the same body reuse the
            // id. The user may have typed meanwhile, so both texts go into the restored draft.
            setSending(false);
            setDraft(restoredDraft(typed, m_draft));
            emit sendFailed(tr("Failed to send: %1").arg(userErrorText(error)));
        });
}

void ThreadViewModel::changeClosed(bool closed) {
    if (!m_valid || !container())
        return;
    const QString id = m_threadId;
    const std::shared_ptr<MessageRepository> repo = container()->read(messageRepositoryProvider);
    QCoro::Task<void> change = closed ? repo->closeThread(id) : repo->reopenThread(id);
    // A failure shows nothing; the flags stay as they were.
    run(
        std::move(change),
        [this, id] {
            // The flag is not set here: the provider is read again and its value reaches
            // setClosedRead() through the follow in attached().
            container()->invalidate(threadClosedProvider(id));
            container()->invalidate(messageThreadsProvider);
        },
        [](std::exception_ptr) {});
}

void ThreadViewModel::closeConversation() { changeClosed(true); }
void ThreadViewModel::reopenConversation() { changeClosed(false); }

} // namespace kestrin

#include "moc_thread_view_model.cpp"

-- The school calendar, a class's weekly programme, and the message threads
-- between staff and parents.

CREATE TABLE calendar_events (
    id                uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id         uuid        NOT NULL,
    title             text        NOT NULL,
    description       text,
    start_date        date,
    end_date          date,
    event_date        date,
    event_type        text        NOT NULL DEFAULT ('other'),
    scope             text        NOT NULL DEFAULT ('school_wide'),
    target_class_ids  uuid[],
    color             text,
    is_yearly         boolean     NOT NULL DEFAULT (false),
    created_by        uuid,
    created_at        timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT calendar_events_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id)
);

-- Staff read the calendar; super_admin and admin keep its events.
ALTER TABLE calendar_events ENABLE ROW LEVEL SECURITY;
CREATE POLICY calendar_events_read ON calendar_events FOR SELECT USING (is_staff(school_id));
CREATE POLICY calendar_events_manage ON calendar_events FOR ALL
    USING (has_role(school_id, 'super_admin', 'admin')) WITH CHECK (has_role(school_id, 'super_admin', 'admin'));

CREATE TABLE weekly_content (
    id                    uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    class_id              uuid        NOT NULL,
    school_id             uuid        NOT NULL,
    week_start            date        NOT NULL,
    theme                 text,
    theme_description     text,
    songs                 text[],
    books                 text[],
    activities            text[],
    learning_goals        text[],
    notes                 text,
    created_by            uuid        NOT NULL,
    child_of_the_week_id  uuid,
    created_at            timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT weekly_content_class_id_week_start_key UNIQUE (class_id, week_start),
    CONSTRAINT weekly_content_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id) ON DELETE CASCADE,
    CONSTRAINT weekly_content_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT weekly_content_child_of_the_week_id_fkey FOREIGN KEY (child_of_the_week_id) REFERENCES children(id) ON DELETE SET NULL
);

ALTER TABLE weekly_content ENABLE ROW LEVEL SECURITY;
CREATE POLICY weekly_content_read ON weekly_content FOR SELECT USING (is_staff(school_id));
CREATE POLICY weekly_content_plan ON weekly_content FOR INSERT WITH CHECK (is_staff(school_id));
CREATE POLICY weekly_content_change ON weekly_content FOR UPDATE
    USING (is_staff(school_id)) WITH CHECK (is_staff(school_id));
CREATE POLICY weekly_content_remove ON weekly_content FOR DELETE USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'));

CREATE TABLE message_threads (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id   uuid        NOT NULL,
    child_id    uuid,
    subject     text,
    is_closed   boolean     NOT NULL DEFAULT (false),
    created_at  timestamptz NOT NULL DEFAULT (now()),
    -- The id the client made for the conversation: a repeated create (a
    -- resend after a lost answer, the user's retry) meets the first one.
    client_id   uuid,
    CONSTRAINT message_threads_school_id_client_id_key UNIQUE (school_id, client_id),
    CONSTRAINT message_threads_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT message_threads_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE SET NULL
);

ALTER TABLE message_threads ENABLE ROW LEVEL SECURITY;
CREATE POLICY message_threads_read ON message_threads FOR SELECT USING (is_staff(school_id));
CREATE POLICY message_threads_open ON message_threads FOR INSERT WITH CHECK (is_staff(school_id));
CREATE POLICY message_threads_change ON message_threads FOR UPDATE
    USING (is_staff(school_id)) WITH CHECK (is_staff(school_id));
CREATE POLICY message_threads_remove ON message_threads FOR DELETE USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'));

CREATE TABLE message_thread_participants (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    thread_id   uuid        NOT NULL,
    user_id     uuid        NOT NULL,
    created_at  timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT message_thread_participants_thread_id_user_id_key UNIQUE (thread_id, user_id),
    CONSTRAINT message_thread_participants_thread_id_fkey FOREIGN KEY (thread_id) REFERENCES message_threads(id) ON DELETE CASCADE
);

ALTER TABLE message_thread_participants ENABLE ROW LEVEL SECURITY;
CREATE POLICY message_thread_participants_keep ON message_thread_participants FOR ALL
    USING (is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = thread_id))) WITH CHECK (is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = thread_id)));

CREATE TABLE messages (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    thread_id   uuid        NOT NULL,
    sender_id   uuid        NOT NULL,
    body        text        NOT NULL DEFAULT (''),
    read_at     timestamptz,
    created_at  timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT messages_thread_id_fkey FOREIGN KEY (thread_id) REFERENCES message_threads(id) ON DELETE CASCADE
);

-- A thread's messages by time: the thread list reads each thread's newest
-- message and counts its unread ones.
CREATE INDEX messages_thread_id_created_at_idx ON messages (thread_id, created_at DESC);
CREATE INDEX messages_unread_idx ON messages (thread_id, sender_id) WHERE read_at IS NULL;
-- Staff read their schools' threads and send as themselves; marking read
-- is an update.
ALTER TABLE messages ENABLE ROW LEVEL SECURITY;
CREATE POLICY messages_read ON messages FOR SELECT USING (is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = thread_id)));
CREATE POLICY messages_send ON messages FOR INSERT WITH CHECK (sender_id = auth_uid() AND is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = thread_id)));
CREATE POLICY messages_mark ON messages FOR UPDATE USING (is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = thread_id))) WITH CHECK (is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = thread_id)));
-- Who wrote what stays: marking read changes neither the sender, the text nor the thread.
CREATE TRIGGER messages_keep_author BEFORE UPDATE OF sender_id, body, thread_id ON messages
    WHEN NEW.sender_id IS NOT OLD.sender_id OR NEW.body IS NOT OLD.body OR NEW.thread_id IS NOT OLD.thread_id
BEGIN
    SELECT RAISE(ABORT, '42501: a message keeps its sender, its text and its thread');
END;

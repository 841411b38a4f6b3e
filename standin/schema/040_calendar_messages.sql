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
    created_by        uuid        DEFAULT (auth_uid()),
    created_at        timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT calendar_events_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id)
);

-- Staff read the calendar; super_admin and admin keep its events, made in
-- their own name, for classes of the school.
ALTER TABLE calendar_events ENABLE ROW LEVEL SECURITY;
CREATE POLICY calendar_events_read ON calendar_events FOR SELECT USING (is_staff(school_id));
CREATE POLICY calendar_events_add ON calendar_events FOR INSERT
    WITH CHECK (has_role(school_id, 'super_admin', 'admin') AND created_by = auth_uid()
                AND NOT EXISTS (SELECT 1 FROM json_each(t.target_class_ids) tc
                                WHERE NOT EXISTS (SELECT 1 FROM classes k WHERE k.id = tc.value AND k.school_id = t.school_id)));
CREATE POLICY calendar_events_change ON calendar_events FOR UPDATE
    USING (has_role(school_id, 'super_admin', 'admin'))
    WITH CHECK (has_role(school_id, 'super_admin', 'admin')
                AND NOT EXISTS (SELECT 1 FROM json_each(t.target_class_ids) tc
                                WHERE NOT EXISTS (SELECT 1 FROM classes k WHERE k.id = tc.value AND k.school_id = t.school_id)));
CREATE POLICY calendar_events_remove ON calendar_events FOR DELETE USING (has_role(school_id, 'super_admin', 'admin'));
-- Who wrote it stays on record.
CREATE TRIGGER calendar_events_keep_author BEFORE UPDATE OF created_by ON calendar_events
    WHEN NEW.created_by IS NOT OLD.created_by
BEGIN
    SELECT RAISE(ABORT, '42501: an event keeps its author');
END;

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
    created_by            uuid        NOT NULL DEFAULT (auth_uid()),
    child_of_the_week_id  uuid,
    created_at            timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT weekly_content_class_id_week_start_key UNIQUE (class_id, week_start),
    CONSTRAINT weekly_content_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id) ON DELETE CASCADE,
    CONSTRAINT weekly_content_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT weekly_content_child_of_the_week_id_fkey FOREIGN KEY (child_of_the_week_id) REFERENCES children(id) ON DELETE SET NULL
);

ALTER TABLE weekly_content ENABLE ROW LEVEL SECURITY;
CREATE POLICY weekly_content_read ON weekly_content FOR SELECT USING (is_staff(school_id));
-- A class's plan is written in the writer's own name, for a class (and a
-- child of the week) of its school. Saving a week that is already planned
-- (an upsert on class and week) may repeat its stored author: the plan keeps
-- who wrote it.
CREATE POLICY weekly_content_plan ON weekly_content FOR INSERT
    WITH CHECK (is_staff(school_id)
                AND (created_by = auth_uid()
                     OR created_by = (SELECT w.created_by FROM weekly_content w
                                      WHERE w.class_id = t.class_id AND w.week_start = t.week_start))
                AND (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id
                AND (child_of_the_week_id IS NULL
                     OR (SELECT c.school_id FROM children c WHERE c.id = t.child_of_the_week_id) = school_id));
CREATE POLICY weekly_content_change ON weekly_content FOR UPDATE
    USING (is_staff(school_id))
    WITH CHECK (is_staff(school_id)
                AND (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id
                AND (child_of_the_week_id IS NULL
                     OR (SELECT c.school_id FROM children c WHERE c.id = t.child_of_the_week_id) = school_id));
CREATE POLICY weekly_content_remove ON weekly_content FOR DELETE USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'));
-- Who wrote it stays on record.
CREATE TRIGGER weekly_content_keep_author BEFORE UPDATE OF created_by ON weekly_content
    WHEN NEW.created_by IS NOT OLD.created_by
BEGIN
    SELECT RAISE(ABORT, '42501: a weekly plan keeps its author');
END;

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
-- A thread about a child is about a child of its school.
CREATE POLICY message_threads_open ON message_threads FOR INSERT
    WITH CHECK (is_staff(school_id) AND (child_id IS NULL OR (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = school_id));
CREATE POLICY message_threads_change ON message_threads FOR UPDATE
    USING (is_staff(school_id)) WITH CHECK (is_staff(school_id) AND (child_id IS NULL OR (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = school_id));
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
-- A thread's people belong to its school: a membership there, a guardian of
-- one of its children, or a parent record of it that names them.
CREATE POLICY message_thread_participants_keep ON message_thread_participants FOR ALL
    USING (is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = t.thread_id)))
    WITH CHECK (is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = t.thread_id))
                AND (user_id IN (SELECT r.user_id FROM user_roles r WHERE r.school_id = (SELECT mt.school_id FROM message_threads mt WHERE mt.id = t.thread_id))
              OR user_id IN (SELECT g.user_id FROM child_guardian_links g JOIN children gc ON gc.id = g.child_id
                             WHERE gc.school_id = (SELECT mt.school_id FROM message_threads mt WHERE mt.id = t.thread_id))
              OR user_id IN (SELECT pr.user_id FROM parent_records pr WHERE pr.school_id = (SELECT mt.school_id FROM message_threads mt WHERE mt.id = t.thread_id))));

CREATE TABLE messages (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    thread_id   uuid        NOT NULL,
    sender_id   uuid        NOT NULL DEFAULT (auth_uid()),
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
CREATE POLICY messages_read ON messages FOR SELECT USING (is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = t.thread_id)));
CREATE POLICY messages_send ON messages FOR INSERT WITH CHECK (sender_id = auth_uid() AND is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = t.thread_id)));
CREATE POLICY messages_mark ON messages FOR UPDATE USING (is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = t.thread_id))) WITH CHECK (is_staff((SELECT mt.school_id FROM message_threads mt WHERE mt.id = t.thread_id)));
-- Who wrote what stays: marking read changes neither the sender, the text nor the thread.
CREATE TRIGGER messages_keep_author BEFORE UPDATE OF sender_id, body, thread_id ON messages
    WHEN NEW.sender_id IS NOT OLD.sender_id OR NEW.body IS NOT OLD.body OR NEW.thread_id IS NOT OLD.thread_id
BEGIN
    SELECT RAISE(ABORT, '42501: a message keeps its sender, its text and its thread');
END;

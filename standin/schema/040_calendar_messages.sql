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

CREATE TABLE message_threads (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id   uuid        NOT NULL,
    child_id    uuid,
    subject     text,
    is_closed   boolean     NOT NULL DEFAULT (false),
    created_at  timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT message_threads_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT message_threads_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE SET NULL
);

CREATE TABLE message_thread_participants (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    thread_id   uuid        NOT NULL,
    user_id     uuid        NOT NULL,
    created_at  timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT message_thread_participants_thread_id_user_id_key UNIQUE (thread_id, user_id),
    CONSTRAINT message_thread_participants_thread_id_fkey FOREIGN KEY (thread_id) REFERENCES message_threads(id) ON DELETE CASCADE
);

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

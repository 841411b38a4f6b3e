-- Daily care logs (one per child and day) and their entries.

CREATE TABLE daily_logs (
    id                      uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id                uuid        NOT NULL,
    school_id               uuid        NOT NULL,
    class_id                uuid,
    log_date                date        NOT NULL,
    is_present              boolean     DEFAULT (true),
    absence_reason          text,
    arrival_time            timestamptz,
    arrival_mood            text,
    arrival_mood_notes      text,
    day_mood                text,
    day_mood_notes          text,
    breakfast_status        text,
    breakfast_notes         text,
    morning_snack_status    text,
    morning_snack_notes     text,
    lunch_status            text,
    lunch_notes             text,
    afternoon_snack_status  text,
    afternoon_snack_notes   text,
    teacher_note            text,
    ai_generated_message    text,
    nappy_pees              integer     DEFAULT (0),
    nappy_poos              integer     DEFAULT (0),
    potty_pees              integer     DEFAULT (0),
    potty_poos              integer     DEFAULT (0),
    potty_accidents         integer     DEFAULT (0),
    potty_notes             text,
    accidents_notes         text,
    sunscreen_applied       boolean     DEFAULT (false),
    created_at              timestamptz NOT NULL DEFAULT (now()),
    updated_at              timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT daily_logs_child_id_log_date_key UNIQUE (child_id, log_date),
    CONSTRAINT daily_logs_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT daily_logs_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT daily_logs_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id)
);

CREATE TABLE sleep_entries (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id      uuid        NOT NULL,
    daily_log_id  uuid        NOT NULL,
    sleep_start   timestamp   NOT NULL,
    sleep_end     timestamp,
    notes         text,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT sleep_entries_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT sleep_entries_daily_log_id_fkey FOREIGN KEY (daily_log_id) REFERENCES daily_logs(id) ON DELETE CASCADE
);

CREATE TABLE nappy_entries (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id      uuid        NOT NULL,
    daily_log_id  uuid        NOT NULL,
    entry_time    timestamp   NOT NULL,
    nappy_type    text        NOT NULL,
    notes         text,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT nappy_entries_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT nappy_entries_daily_log_id_fkey FOREIGN KEY (daily_log_id) REFERENCES daily_logs(id) ON DELETE CASCADE
);

CREATE TABLE milk_entries (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id      uuid        NOT NULL,
    daily_log_id  uuid        NOT NULL,
    entry_time    timestamp   NOT NULL,
    amount_ml     integer,
    milk_type     text        DEFAULT ('bottle'),
    milk_source   text        DEFAULT ('unspecified'),
    notes         text,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT milk_entries_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT milk_entries_daily_log_id_fkey FOREIGN KEY (daily_log_id) REFERENCES daily_logs(id) ON DELETE CASCADE
);

CREATE TABLE potty_entries (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id      uuid        NOT NULL,
    daily_log_id  uuid        NOT NULL,
    entry_time    timestamp   NOT NULL,
    potty_type    text        NOT NULL,
    notes         text,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT potty_entries_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT potty_entries_daily_log_id_fkey FOREIGN KEY (daily_log_id) REFERENCES daily_logs(id) ON DELETE CASCADE
);

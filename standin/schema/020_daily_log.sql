-- Daily care logs (one per child and day) and their entries. An entry's
-- child is a child of its log's school.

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

-- Staff keep the care logs of their schools' children: a log's child and
-- class are its school's own.
ALTER TABLE daily_logs ENABLE ROW LEVEL SECURITY;
CREATE POLICY daily_logs_read ON daily_logs FOR SELECT USING (is_staff(school_id));
CREATE POLICY daily_logs_add ON daily_logs FOR INSERT
    WITH CHECK (is_staff(school_id) AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = school_id
                AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id));
CREATE POLICY daily_logs_change ON daily_logs FOR UPDATE
    USING (is_staff(school_id))
    WITH CHECK (is_staff(school_id) AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = school_id
                AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id));
CREATE POLICY daily_logs_remove ON daily_logs FOR DELETE USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'));

CREATE TABLE sleep_entries (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id      uuid        NOT NULL,
    daily_log_id  uuid        NOT NULL,
    sleep_start   timestamptz NOT NULL,
    sleep_end     timestamptz,
    notes         text,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT sleep_entries_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT sleep_entries_daily_log_id_fkey FOREIGN KEY (daily_log_id) REFERENCES daily_logs(id) ON DELETE CASCADE
);

ALTER TABLE sleep_entries ENABLE ROW LEVEL SECURITY;
CREATE POLICY sleep_entries_keep ON sleep_entries FOR ALL
    USING (is_staff((SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id)))
    WITH CHECK (is_staff((SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id)) AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = (SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id));

CREATE TABLE nappy_entries (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id      uuid        NOT NULL,
    daily_log_id  uuid        NOT NULL,
    entry_time    timestamptz NOT NULL,
    nappy_type    text        NOT NULL,
    notes         text,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT nappy_entries_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT nappy_entries_daily_log_id_fkey FOREIGN KEY (daily_log_id) REFERENCES daily_logs(id) ON DELETE CASCADE
);

ALTER TABLE nappy_entries ENABLE ROW LEVEL SECURITY;
CREATE POLICY nappy_entries_keep ON nappy_entries FOR ALL
    USING (is_staff((SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id)))
    WITH CHECK (is_staff((SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id)) AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = (SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id));

CREATE TABLE milk_entries (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id      uuid        NOT NULL,
    daily_log_id  uuid        NOT NULL,
    entry_time    timestamptz NOT NULL,
    amount_ml     integer,
    milk_type     text        DEFAULT ('bottle'),
    milk_source   text        DEFAULT ('unspecified'),
    notes         text,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT milk_entries_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT milk_entries_daily_log_id_fkey FOREIGN KEY (daily_log_id) REFERENCES daily_logs(id) ON DELETE CASCADE
);

ALTER TABLE milk_entries ENABLE ROW LEVEL SECURITY;
CREATE POLICY milk_entries_keep ON milk_entries FOR ALL
    USING (is_staff((SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id)))
    WITH CHECK (is_staff((SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id)) AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = (SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id));

CREATE TABLE potty_entries (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id      uuid        NOT NULL,
    daily_log_id  uuid        NOT NULL,
    entry_time    timestamptz NOT NULL,
    potty_type    text        NOT NULL,
    notes         text,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT potty_entries_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT potty_entries_daily_log_id_fkey FOREIGN KEY (daily_log_id) REFERENCES daily_logs(id) ON DELETE CASCADE
);

ALTER TABLE potty_entries ENABLE ROW LEVEL SECURITY;
CREATE POLICY potty_entries_keep ON potty_entries FOR ALL
    USING (is_staff((SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id)))
    WITH CHECK (is_staff((SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id)) AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = (SELECT d.school_id FROM daily_logs d WHERE d.id = t.daily_log_id));

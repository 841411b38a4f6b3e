-- The audit log of a school: one row per insert, update and delete of the
-- school's records, with who made it and the record before and after. The
-- stand-in writes it itself from every write to an audited table (REST,
-- procedures and functions alike); no caller writes it over REST.
-- Administrators of the school read it, each only the rows that copy a
-- record they may read themselves: every staff member of the school reads
-- the audited tables' rows, but a staff invite code for an admin is its
-- super_admin's alone (staff_invite_codes_read), and so are the copies of
-- one, before or after a change.

CREATE TABLE audit_log (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id   uuid        NOT NULL,
    table_name  text        NOT NULL,
    record_id   text,
    action      text        NOT NULL,
    user_id     uuid,
    user_email  text,
    old_data    jsonb,
    new_data    jsonb,
    created_at  timestamptz NOT NULL DEFAULT (now())
);
ALTER TABLE audit_log ENABLE ROW LEVEL SECURITY;
CREATE POLICY audit_log_read ON audit_log FOR SELECT
    USING (has_role(school_id, 'super_admin', 'admin', 'headmaster')
           AND (table_name <> 'staff_invite_codes'
                OR has_role(school_id, 'super_admin')
                OR ((old_data IS NULL OR json_extract(old_data, '$.role') IN ('headmaster', 'teacher', 'temp_teacher'))
                    AND (new_data IS NULL OR json_extract(new_data, '$.role') IN ('headmaster', 'teacher', 'temp_teacher')))));
CREATE INDEX audit_log_school_created ON audit_log (school_id, created_at);

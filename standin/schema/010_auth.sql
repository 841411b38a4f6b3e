-- Staff invite codes: made by an administrator, redeemed once at sign-up
-- (redeem_staff_invite_code), which gives the caller a role in the school.

CREATE TABLE staff_invite_codes (
    id             uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id      uuid        NOT NULL,
    code           text        NOT NULL,
    role           text        NOT NULL DEFAULT ('teacher'),
    class_id       uuid,
    invited_email  text,
    created_by     uuid,
    is_used        boolean     NOT NULL DEFAULT (false),
    used_by        uuid,
    used_at        timestamptz,
    expires_at     timestamptz,
    created_at     timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT staff_invite_codes_code_key UNIQUE (code),
    CONSTRAINT staff_invite_codes_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT staff_invite_codes_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id)
);

-- Codes are the school administrators' business; they are redeemed through
-- redeem_staff_invite_code, which runs with the procedure's own rights.
ALTER TABLE staff_invite_codes ENABLE ROW LEVEL SECURITY;
CREATE POLICY staff_invite_codes_manage ON staff_invite_codes FOR ALL
    USING (has_role(school_id, 'super_admin', 'admin', 'headmaster')) WITH CHECK (has_role(school_id, 'super_admin', 'admin', 'headmaster'));

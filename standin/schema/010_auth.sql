-- Staff invite codes: made by an administrator, redeemed once at sign-up
-- (redeem_staff_invite_code), which gives the caller a role in the school.

CREATE TABLE staff_invite_codes (
    id             uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id      uuid        NOT NULL,
    code           text        NOT NULL,
    role           text        NOT NULL DEFAULT ('teacher'),
    class_id       uuid,
    invited_email  text,
    created_by     uuid        DEFAULT (auth_uid()),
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
-- redeem_staff_invite_code, which runs with the procedure's own rights. A
-- code grants a role, so one rule decides who makes, reads, changes and
-- removes a code, as it decides who changes a membership's role: admin is
-- granted only by a super_admin; headmaster, teacher and temp_teacher by any
-- administrator of the school (super_admin, admin, headmaster); super_admin
-- by nobody. Codes are made in the maker's own name, for one of the school's
-- classes when they name one. Whether a code is used, who redeemed it and
-- when, is written by redeem_staff_invite_code alone: a code is made
-- unredeemed, and a change keeps its record of redemption. The one change of
-- it a change may make is revoking an open code (is_used becomes true): a
-- used or revoked code is never opened again.
ALTER TABLE staff_invite_codes ENABLE ROW LEVEL SECURITY;
CREATE POLICY staff_invite_codes_read ON staff_invite_codes FOR SELECT
    USING ((role IN ('headmaster', 'teacher', 'temp_teacher') AND has_role(school_id, 'super_admin', 'admin', 'headmaster'))
           OR (role = 'admin' AND has_role(school_id, 'super_admin')));
CREATE POLICY staff_invite_codes_make ON staff_invite_codes FOR INSERT
    WITH CHECK (created_by = auth_uid()
                AND ((role IN ('headmaster', 'teacher', 'temp_teacher') AND has_role(school_id, 'super_admin', 'admin', 'headmaster'))
                 OR (role = 'admin' AND has_role(school_id, 'super_admin')))
                AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id)
                AND used_by IS NULL AND used_at IS NULL);
CREATE POLICY staff_invite_codes_change ON staff_invite_codes FOR UPDATE
    USING ((role IN ('headmaster', 'teacher', 'temp_teacher') AND has_role(school_id, 'super_admin', 'admin', 'headmaster'))
           OR (role = 'admin' AND has_role(school_id, 'super_admin')))
    WITH CHECK (((role IN ('headmaster', 'teacher', 'temp_teacher') AND has_role(school_id, 'super_admin', 'admin', 'headmaster'))
                 OR (role = 'admin' AND has_role(school_id, 'super_admin')))
                AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id)
                AND EXISTS (SELECT 1 FROM staff_invite_codes s WHERE s.id = t.id
                            AND s.used_by IS t.used_by AND s.used_at IS t.used_at
                            AND (t.is_used OR NOT s.is_used)));
CREATE POLICY staff_invite_codes_remove ON staff_invite_codes FOR DELETE
    USING ((role IN ('headmaster', 'teacher', 'temp_teacher') AND has_role(school_id, 'super_admin', 'admin', 'headmaster'))
           OR (role = 'admin' AND has_role(school_id, 'super_admin')));

-- A code stays the code its maker made for its school.
CREATE TRIGGER staff_invite_codes_keep_maker BEFORE UPDATE OF school_id, created_by ON staff_invite_codes
    WHEN NEW.school_id IS NOT OLD.school_id OR NEW.created_by IS NOT OLD.created_by
BEGIN
    SELECT RAISE(ABORT, '42501: an invite code keeps its school and its maker');
END;

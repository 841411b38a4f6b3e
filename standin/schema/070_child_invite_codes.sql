-- Parents' invite codes: one code per child, made by the school's
-- administrators (the code itself from generate_invite_code), redeemed by a
-- parent outside the staff client. Valid for 7 days from creation.

CREATE TABLE child_invite_codes (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id   uuid        NOT NULL,
    child_id    uuid        NOT NULL,
    code        text        NOT NULL,
    created_by  uuid        DEFAULT (auth_uid()),
    is_used     boolean     NOT NULL DEFAULT (false),
    used_by     uuid,
    used_at     timestamptz,
    expires_at  timestamptz DEFAULT (strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '+7 days')),
    created_at  timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT child_invite_codes_code_key UNIQUE (code),
    CONSTRAINT child_invite_codes_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT child_invite_codes_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE
);

-- A code opens a child's records to a parent: only the school's
-- administrators see and make them, and only for the school's own children.
ALTER TABLE child_invite_codes ENABLE ROW LEVEL SECURITY;
CREATE POLICY child_invite_codes_read ON child_invite_codes FOR SELECT
    USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'));
CREATE POLICY child_invite_codes_make ON child_invite_codes FOR INSERT
    WITH CHECK (has_role(school_id, 'super_admin', 'admin', 'headmaster') AND created_by = auth_uid()
                AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = school_id);
CREATE POLICY child_invite_codes_change ON child_invite_codes FOR UPDATE
    USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'))
    WITH CHECK (has_role(school_id, 'super_admin', 'admin', 'headmaster')
                AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = school_id);
CREATE POLICY child_invite_codes_remove ON child_invite_codes FOR DELETE
    USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'));
-- Who wrote it stays on record.
CREATE TRIGGER child_invite_codes_keep_author BEFORE UPDATE OF created_by ON child_invite_codes
    WHEN NEW.created_by IS NOT OLD.created_by
BEGIN
    SELECT RAISE(ABORT, '42501: an invite code keeps its maker');
END;

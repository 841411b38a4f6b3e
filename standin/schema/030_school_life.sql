-- Announcements, incident reports (with the other children involved) and
-- supply requests of a school.

CREATE TABLE announcements (
    id               uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id        uuid        NOT NULL,
    class_id         uuid,
    title            text        NOT NULL,
    body             text        NOT NULL,
    is_urgent        boolean     NOT NULL DEFAULT (false),
    scheduled_at     timestamptz,
    sent_at          timestamptz,
    created_by       uuid        NOT NULL DEFAULT (auth_uid()),
    created_by_name  text,
    photo_keys       text[],
    created_at       timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT announcements_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT announcements_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id) ON DELETE SET NULL
);

-- Staff write announcements of a class; school-wide ones, changes and
-- deletions are for super_admin and admin.
ALTER TABLE announcements ENABLE ROW LEVEL SECURITY;
CREATE POLICY announcements_read ON announcements FOR SELECT USING (is_staff(school_id));
-- Their pictures are the school's own: each key is the id of one of its photos.
CREATE POLICY announcements_add ON announcements FOR INSERT
    WITH CHECK (created_by = auth_uid()
                AND (has_role(school_id, 'super_admin', 'admin') OR (class_id IS NOT NULL AND is_staff(school_id)))
                AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id)
                AND NOT EXISTS (SELECT 1 FROM json_each(t.photo_keys) k
                                WHERE NOT EXISTS (SELECT 1 FROM photos p WHERE p.id = k.value AND p.school_id = t.school_id)));
CREATE POLICY announcements_change ON announcements FOR UPDATE
    USING (has_role(school_id, 'super_admin', 'admin'))
    WITH CHECK (has_role(school_id, 'super_admin', 'admin')
                AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id)
                AND NOT EXISTS (SELECT 1 FROM json_each(t.photo_keys) k
                                WHERE NOT EXISTS (SELECT 1 FROM photos p WHERE p.id = k.value AND p.school_id = t.school_id)));
CREATE POLICY announcements_remove ON announcements FOR DELETE USING (has_role(school_id, 'super_admin', 'admin'));
-- The author's name shown with an announcement is the author's own, from
-- their profile, whatever the row was sent with.
CREATE TRIGGER announcements_author_name AFTER INSERT ON announcements
    WHEN auth_uid() IS NOT NULL
BEGIN
    UPDATE announcements SET created_by_name = (SELECT p.full_name FROM user_profiles p WHERE p.id = auth_uid())
    WHERE rowid = NEW.rowid;
END;
-- Who wrote it stays on record.
CREATE TRIGGER announcements_keep_author BEFORE UPDATE OF created_by, created_by_name ON announcements
    WHEN NEW.created_by IS NOT OLD.created_by
         OR (NEW.created_by_name IS NOT OLD.created_by_name
             AND NEW.created_by_name IS NOT (SELECT p.full_name FROM user_profiles p WHERE p.id = OLD.created_by))
BEGIN
    SELECT RAISE(ABORT, '42501: an announcement keeps its author');
END;

CREATE TABLE incidents (
    id                      uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id                uuid        NOT NULL,
    school_id               uuid        NOT NULL,
    class_id                uuid,
    severity                text        NOT NULL DEFAULT ('minor'),
    occurred_at             timestamptz NOT NULL,
    description             text        NOT NULL,
    body_location           text,
    action_taken            text        NOT NULL,
    first_aid_given         boolean     DEFAULT (false),
    witnessed_by            text,
    reported_by             uuid        NOT NULL DEFAULT (auth_uid()),
    parent_notified_at      timestamptz,
    parent_acknowledged_at  timestamptz,
    created_at              timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT incidents_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT incidents_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT incidents_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id) ON DELETE SET NULL
);

ALTER TABLE incidents ENABLE ROW LEVEL SECURITY;
CREATE POLICY incidents_read ON incidents FOR SELECT USING (is_staff(school_id));
-- An incident is reported in the reporter's own name, about a child (and
-- class) of its school.
CREATE POLICY incidents_report ON incidents FOR INSERT
    WITH CHECK (is_staff(school_id) AND reported_by = auth_uid() AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = school_id
                AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id));
CREATE POLICY incidents_change ON incidents FOR UPDATE
    USING (is_staff(school_id))
    WITH CHECK (is_staff(school_id) AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = school_id
                AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id));
CREATE POLICY incidents_remove ON incidents FOR DELETE USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'));
-- Who reported an incident stays on record.
CREATE TRIGGER incidents_keep_reporter BEFORE UPDATE OF reported_by ON incidents
    WHEN NEW.reported_by IS NOT OLD.reported_by
BEGIN
    SELECT RAISE(ABORT, '42501: an incident keeps its reporter');
END;

CREATE TABLE incident_children (
    id              uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    incident_id     uuid        NOT NULL,
    child_id        uuid        NOT NULL,
    role            text        NOT NULL DEFAULT ('involved'),
    parent_message  text,
    notes           text,
    created_at      timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT incident_children_incident_id_fkey FOREIGN KEY (incident_id) REFERENCES incidents(id) ON DELETE CASCADE,
    CONSTRAINT incident_children_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE
);

ALTER TABLE incident_children ENABLE ROW LEVEL SECURITY;
CREATE POLICY incident_children_read ON incident_children FOR SELECT USING (is_staff((SELECT i.school_id FROM incidents i WHERE i.id = t.incident_id)));
-- The other children of an incident are children of its school.
CREATE POLICY incident_children_add ON incident_children FOR INSERT
    WITH CHECK (is_staff((SELECT i.school_id FROM incidents i WHERE i.id = t.incident_id))
                AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = (SELECT i.school_id FROM incidents i WHERE i.id = t.incident_id));
CREATE POLICY incident_children_change ON incident_children FOR UPDATE
    USING (is_staff((SELECT i.school_id FROM incidents i WHERE i.id = t.incident_id)))
    WITH CHECK (is_staff((SELECT i.school_id FROM incidents i WHERE i.id = t.incident_id))
                AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = (SELECT i.school_id FROM incidents i WHERE i.id = t.incident_id));
CREATE POLICY incident_children_remove ON incident_children FOR DELETE USING (has_role((SELECT i.school_id FROM incidents i WHERE i.id = t.incident_id), 'super_admin', 'admin', 'headmaster'));

CREATE TABLE supply_requests (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id     uuid        NOT NULL,
    child_id      uuid        NOT NULL,
    requested_by  uuid        DEFAULT (auth_uid()),
    item          text        NOT NULL,
    custom_item   text,
    notes         text,
    is_fulfilled  boolean     DEFAULT (false),
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT supply_requests_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT supply_requests_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE
);

ALTER TABLE supply_requests ENABLE ROW LEVEL SECURITY;
-- Staff ask in their own name, for a child of their school.
CREATE POLICY supply_requests_read ON supply_requests FOR SELECT USING (is_staff(school_id));
CREATE POLICY supply_requests_ask ON supply_requests FOR INSERT
    WITH CHECK (is_staff(school_id) AND requested_by = auth_uid() AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = school_id);
CREATE POLICY supply_requests_change ON supply_requests FOR UPDATE
    USING (is_staff(school_id)) WITH CHECK (is_staff(school_id) AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = school_id);
CREATE POLICY supply_requests_remove ON supply_requests FOR DELETE USING (is_staff(school_id));
-- Who wrote it stays on record.
CREATE TRIGGER supply_requests_keep_author BEFORE UPDATE OF requested_by ON supply_requests
    WHEN NEW.requested_by IS NOT OLD.requested_by
BEGIN
    SELECT RAISE(ABORT, '42501: a supply request keeps who asked');
END;

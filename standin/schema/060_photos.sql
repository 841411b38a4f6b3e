-- Shared photos with their child tags, and the stored image files of the
-- photos function (photos and avatars, by storage key).

CREATE TABLE photos (
    id              uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id       uuid        NOT NULL,
    class_id        uuid,
    uploaded_by     uuid        DEFAULT (auth_uid()),
    r2_key          text        NOT NULL,
    caption         text,
    content_type    text        NOT NULL DEFAULT ('image/jpeg'),
    is_class_photo  boolean     NOT NULL DEFAULT (false),
    taken_at        timestamptz,
    created_at      timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT photos_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT photos_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id)
);

-- Staff share photos in their schools; super_admin, admin and headmaster
-- delete them. A photo's picture lies in its school's own folder
-- (photos/<school id>/…), so that a row cannot lend another school's picture.
ALTER TABLE photos ENABLE ROW LEVEL SECURITY;
CREATE POLICY photos_read ON photos FOR SELECT USING (is_staff(school_id));
CREATE POLICY photos_share ON photos FOR INSERT
    WITH CHECK (is_staff(school_id) AND uploaded_by = auth_uid() AND storage_key_of_school(r2_key, school_id)
                AND (class_id IS NULL OR (SELECT c.school_id FROM classes c WHERE c.id = t.class_id) = school_id));
CREATE POLICY photos_change ON photos FOR UPDATE USING (is_staff(school_id))
    WITH CHECK (is_staff(school_id) AND storage_key_of_school(r2_key, school_id)
                AND (class_id IS NULL OR (SELECT c.school_id FROM classes c WHERE c.id = t.class_id) = school_id));
CREATE POLICY photos_remove ON photos FOR DELETE USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'));
-- Who wrote it stays on record.
CREATE TRIGGER photos_keep_author BEFORE UPDATE OF uploaded_by ON photos
    WHEN NEW.uploaded_by IS NOT OLD.uploaded_by
BEGIN
    SELECT RAISE(ABORT, '42501: a photo keeps who shared it');
END;

CREATE TABLE photo_child_tags (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    photo_id    uuid        NOT NULL,
    child_id    uuid        NOT NULL,
    created_at  timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT photo_child_tags_photo_id_fkey FOREIGN KEY (photo_id) REFERENCES photos(id),
    CONSTRAINT photo_child_tags_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id)
);

ALTER TABLE photo_child_tags ENABLE ROW LEVEL SECURITY;
CREATE POLICY photo_child_tags_read ON photo_child_tags FOR SELECT USING (is_staff((SELECT p.school_id FROM photos p WHERE p.id = t.photo_id)));
CREATE POLICY photo_child_tags_tag ON photo_child_tags FOR INSERT
    WITH CHECK (is_staff((SELECT p.school_id FROM photos p WHERE p.id = t.photo_id))
                AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = (SELECT p.school_id FROM photos p WHERE p.id = t.photo_id));
CREATE POLICY photo_child_tags_remove ON photo_child_tags FOR DELETE USING (has_role((SELECT p.school_id FROM photos p WHERE p.id = t.photo_id), 'super_admin', 'admin', 'headmaster'));

-- The function's object store (not part of the REST interface's tables that
-- the client reads).
CREATE TABLE storage_objects (
    key           text        NOT NULL PRIMARY KEY,
    content_type  text        NOT NULL,
    data_base64   text        NOT NULL,
    created_at    timestamptz NOT NULL DEFAULT (now())
);

-- Stored pictures are reached only through the photos function's signed
-- addresses: row security without a policy keeps them out of REST.
ALTER TABLE storage_objects ENABLE ROW LEVEL SECURITY;

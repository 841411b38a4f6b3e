-- Shared photos with their child tags, and the stored image files of the
-- photos function (photos and avatars, by storage key).

CREATE TABLE photos (
    id              uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id       uuid        NOT NULL,
    class_id        uuid,
    uploaded_by     uuid,
    r2_key          text        NOT NULL,
    caption         text,
    content_type    text        NOT NULL DEFAULT ('image/jpeg'),
    is_class_photo  boolean     NOT NULL DEFAULT (false),
    taken_at        timestamptz,
    created_at      timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT photos_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT photos_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id)
);

CREATE TABLE photo_child_tags (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    photo_id    uuid        NOT NULL,
    child_id    uuid        NOT NULL,
    created_at  timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT photo_child_tags_photo_id_fkey FOREIGN KEY (photo_id) REFERENCES photos(id),
    CONSTRAINT photo_child_tags_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id)
);

-- The function's object store (not part of the REST interface's tables that
-- the client reads).
CREATE TABLE storage_objects (
    key           text        NOT NULL PRIMARY KEY,
    content_type  text        NOT NULL,
    data_base64   text        NOT NULL,
    created_at    timestamptz NOT NULL DEFAULT (now())
);

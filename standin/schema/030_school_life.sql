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
    created_by       uuid        NOT NULL,
    created_by_name  text,
    photo_keys       text[],
    created_at       timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT announcements_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT announcements_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id) ON DELETE SET NULL
);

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
    reported_by             uuid        NOT NULL,
    parent_notified_at      timestamptz,
    parent_acknowledged_at  timestamptz,
    created_at              timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT incidents_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT incidents_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT incidents_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id) ON DELETE SET NULL
);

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

CREATE TABLE supply_requests (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id     uuid        NOT NULL,
    child_id      uuid        NOT NULL,
    requested_by  uuid,
    item          text        NOT NULL,
    custom_item   text,
    notes         text,
    is_fulfilled  boolean     DEFAULT (false),
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT supply_requests_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT supply_requests_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE
);

-- Schools, the people who work in them, classes and children.
-- Column types use the hosted database's type words; the stand-in stores
-- jsonb as JSON text, boolean as 0/1 and timestamptz as UTC ISO text.

CREATE TABLE schools (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    name        text        NOT NULL,
    settings    jsonb       DEFAULT ('{}'),
    created_at  timestamptz NOT NULL DEFAULT (now())
);

CREATE TABLE user_profiles (
    id                 uuid        NOT NULL PRIMARY KEY,
    full_name          text,
    avatar_url         text,
    date_of_birth      date,
    email              text,
    preferred_language text        DEFAULT ('en'),
    created_at         timestamptz NOT NULL DEFAULT (now()),
    updated_at         timestamptz NOT NULL DEFAULT (now())
);

CREATE TABLE classes (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id   uuid        NOT NULL,
    name        text        NOT NULL,
    color       text,
    age_group   text,
    capacity    integer,
    is_active   boolean     NOT NULL DEFAULT (true),
    created_at  timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT classes_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id)
);

CREATE TABLE user_roles (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    user_id     uuid        NOT NULL,
    school_id   uuid        NOT NULL,
    role        text        NOT NULL,
    class_id    uuid,
    is_active   boolean     NOT NULL DEFAULT (true),
    created_at  timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT user_roles_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT user_roles_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id)
);

CREATE TABLE children (
    id               uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id        uuid        NOT NULL,
    class_id         uuid,
    family_id        uuid,
    first_name       text        NOT NULL,
    last_name        text        NOT NULL,
    date_of_birth    date        NOT NULL,
    gender           text,
    photo_url        text,
    photo_consent    boolean     DEFAULT (false),
    enrollment_date  date        NOT NULL DEFAULT (current_date),
    medical_notes    text,
    dietary_notes    text,
    is_active        boolean     NOT NULL DEFAULT (true),
    created_at       timestamptz NOT NULL DEFAULT (now()),
    updated_at       timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT children_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT children_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id),
    CONSTRAINT children_family_id_fkey FOREIGN KEY (family_id) REFERENCES families(id) ON DELETE SET NULL
);

CREATE TABLE child_allergies (
    id                    uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id              uuid        NOT NULL,
    allergen              text        NOT NULL,
    severity              text        NOT NULL DEFAULT ('mild'),
    reaction_description  text,
    action_required       text,
    created_at            timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT child_allergies_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE
);

CREATE TABLE child_conditions (
    id              uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id        uuid        NOT NULL,
    condition_name  text        NOT NULL,
    description     text,
    medication      text,
    action_plan     text,
    created_at      timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT child_conditions_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE
);

CREATE TABLE class_daily_log_config (
    id                uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    class_id          uuid        NOT NULL,
    school_id         uuid        NOT NULL,
    track_mood        boolean     NOT NULL DEFAULT (true),
    track_meals       boolean     NOT NULL DEFAULT (true),
    track_sleep       boolean     NOT NULL DEFAULT (false),
    track_potty       boolean     NOT NULL DEFAULT (false),
    track_nappy       boolean     NOT NULL DEFAULT (false),
    track_activities  boolean     NOT NULL DEFAULT (false),
    track_sunscreen   boolean     NOT NULL DEFAULT (false),
    track_milk        boolean     NOT NULL DEFAULT (false),
    created_at        timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT class_daily_log_config_class_id_key UNIQUE (class_id),
    CONSTRAINT class_daily_log_config_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id) ON DELETE CASCADE,
    CONSTRAINT class_daily_log_config_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id)
);

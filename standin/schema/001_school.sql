-- Schools, the people who work in them, classes and children.
-- Column types use the hosted database's type words; the stand-in stores
-- jsonb as JSON text, boolean as 0/1 and timestamptz as UTC ISO text.

CREATE TABLE schools (
    id          uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    name        text        NOT NULL,
    address     text,
    phone       text,
    email       text,
    settings    jsonb       DEFAULT ('{}'),
    created_at  timestamptz NOT NULL DEFAULT (now())
);

-- Staff and members read their own schools; administrators change them.
ALTER TABLE schools ENABLE ROW LEVEL SECURITY;
CREATE POLICY schools_read ON schools FOR SELECT USING (is_member(id));
CREATE POLICY schools_change ON schools FOR UPDATE
    USING (has_role(id, 'super_admin', 'admin', 'headmaster')) WITH CHECK (has_role(id, 'super_admin', 'admin', 'headmaster'));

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

-- Everyone reads and writes their own profile; staff also read the people of
-- their schools: colleagues, parents, guardians and the people of its threads.
ALTER TABLE user_profiles ENABLE ROW LEVEL SECURITY;
CREATE POLICY user_profiles_read ON user_profiles FOR SELECT USING (
    id = auth_uid()
    OR id IN (SELECT r.user_id FROM user_roles r WHERE is_staff(r.school_id))
    OR id IN (SELECT p.user_id FROM parent_records p WHERE is_staff(p.school_id))
    OR id IN (SELECT g.user_id FROM child_guardian_links g JOIN children c ON c.id = g.child_id
              WHERE is_staff(c.school_id))
    OR id IN (SELECT tp.user_id FROM message_thread_participants tp JOIN message_threads mt ON mt.id = tp.thread_id
              WHERE is_staff(mt.school_id))
    OR id IN (SELECT m.sender_id FROM messages m JOIN message_threads mt ON mt.id = m.thread_id
              WHERE is_staff(mt.school_id)));
CREATE POLICY user_profiles_add_own ON user_profiles FOR INSERT WITH CHECK (id = auth_uid());
CREATE POLICY user_profiles_change_own ON user_profiles FOR UPDATE
    USING (id = auth_uid()) WITH CHECK (id = auth_uid());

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

ALTER TABLE classes ENABLE ROW LEVEL SECURITY;
CREATE POLICY classes_read ON classes FOR SELECT USING (is_staff(school_id));
CREATE POLICY classes_manage ON classes FOR ALL
    USING (has_role(school_id, 'super_admin', 'admin', 'headmaster')) WITH CHECK (has_role(school_id, 'super_admin', 'admin', 'headmaster'));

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
    -- relationship user_roles_user_id_fkey_profiles (user_id) REFERENCES user_profiles (id)
);

-- Everyone reads their own memberships; staff read their schools' staff.
-- Administrators change the role, class and access of others (never their
-- own, never a super_admin's), to a role they may grant: admin only a
-- super_admin; headmaster, teacher, temp_teacher (and parent) any
-- administrator of the school; super_admin nobody (the same rule as for staff
-- invite codes). An administrator's membership is changed only by a
-- super_admin (user_roles_keep_admins). A membership's class is one of its
-- school's. Memberships are only created by redeeming an invite code
-- (redeem_staff_invite_code).
ALTER TABLE user_roles ENABLE ROW LEVEL SECURITY;
CREATE POLICY user_roles_read ON user_roles FOR SELECT USING (user_id = auth_uid() OR is_staff(school_id));
CREATE POLICY user_roles_change_others ON user_roles FOR UPDATE
    USING (user_id <> auth_uid() AND role <> 'super_admin' AND has_role(school_id, 'super_admin', 'admin', 'headmaster'))
    WITH CHECK (user_id <> auth_uid()
                AND ((role IN ('headmaster', 'teacher', 'temp_teacher', 'parent') AND has_role(school_id, 'super_admin', 'admin', 'headmaster'))
                     OR (role = 'admin' AND has_role(school_id, 'super_admin')))
                AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id));

-- Only a super_admin changes an administrator's membership (role, class or
-- access), so a refused change answers the refusal rather than nothing. The
-- caller's own membership is the invite code procedure's business.
CREATE TRIGGER user_roles_keep_admins BEFORE UPDATE ON user_roles
    WHEN OLD.role = 'admin' AND auth_uid() IS NOT NULL AND OLD.user_id IS NOT auth_uid()
         AND NOT has_role(OLD.school_id, 'super_admin')
BEGIN
    SELECT RAISE(ABORT, '42501: only the school''s super_admin changes an administrator''s membership');
END;

-- A membership belongs to one person in one school: changing it never moves
-- it to another person or school (that would hand out a membership without
-- an invite code).
CREATE TRIGGER user_roles_keep_member BEFORE UPDATE OF user_id, school_id ON user_roles
    WHEN NEW.user_id IS NOT OLD.user_id OR NEW.school_id IS NOT OLD.school_id
BEGIN
    SELECT RAISE(ABORT, '42501: a membership keeps its user and its school');
END;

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

ALTER TABLE children ENABLE ROW LEVEL SECURITY;
CREATE POLICY children_read ON children FOR SELECT USING (is_staff(school_id));
-- A child's class and family are its school's own.
CREATE POLICY children_manage ON children FOR ALL
    USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'))
    WITH CHECK (has_role(school_id, 'super_admin', 'admin', 'headmaster')
                AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id)
                AND (family_id IS NULL OR (SELECT f.school_id FROM families f WHERE f.id = t.family_id) = school_id));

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

ALTER TABLE child_allergies ENABLE ROW LEVEL SECURITY;
CREATE POLICY child_allergies_read ON child_allergies FOR SELECT USING (is_staff((SELECT c.school_id FROM children c WHERE c.id = t.child_id)));
CREATE POLICY child_allergies_manage ON child_allergies FOR ALL
    USING (has_role((SELECT c.school_id FROM children c WHERE c.id = t.child_id), 'super_admin', 'admin', 'headmaster'))
    WITH CHECK (has_role((SELECT c.school_id FROM children c WHERE c.id = t.child_id), 'super_admin', 'admin', 'headmaster'));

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

ALTER TABLE child_conditions ENABLE ROW LEVEL SECURITY;
CREATE POLICY child_conditions_read ON child_conditions FOR SELECT USING (is_staff((SELECT c.school_id FROM children c WHERE c.id = t.child_id)));
CREATE POLICY child_conditions_manage ON child_conditions FOR ALL
    USING (has_role((SELECT c.school_id FROM children c WHERE c.id = t.child_id), 'super_admin', 'admin', 'headmaster'))
    WITH CHECK (has_role((SELECT c.school_id FROM children c WHERE c.id = t.child_id), 'super_admin', 'admin', 'headmaster'));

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

ALTER TABLE class_daily_log_config ENABLE ROW LEVEL SECURITY;
CREATE POLICY class_daily_log_config_read ON class_daily_log_config FOR SELECT USING (is_staff(school_id));
CREATE POLICY class_daily_log_config_manage ON class_daily_log_config FOR ALL
    USING (has_role(school_id, 'super_admin', 'admin', 'headmaster'))
    WITH CHECK (has_role(school_id, 'super_admin', 'admin', 'headmaster')
                AND (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id);

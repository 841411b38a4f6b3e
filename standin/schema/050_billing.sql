-- Billing: families with their parents and guardian links, fee templates,
-- the fees of a month and their invoice lines, payments, each school's
-- billing settings and its sibling discount ladder.

CREATE TABLE families (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id     uuid        NOT NULL,
    display_name  text        NOT NULL,
    notes         text,
    invite_code   text,
    debtor_code   text,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    updated_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT families_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT families_invite_code_key UNIQUE (invite_code),
    -- A debtor code is a family's account number in its school's books: one
    -- family per code within a school.
    CONSTRAINT families_school_id_debtor_code_key UNIQUE (school_id, debtor_code)
);

-- Staff read the families; super_admin, admin and headmaster create them
-- (the child profile links and creates) and keep their codes; only super_admin
-- and admin remove them.
ALTER TABLE families ENABLE ROW LEVEL SECURITY;
CREATE POLICY families_read ON families FOR SELECT USING (is_staff(school_id));
CREATE POLICY families_create ON families FOR INSERT WITH CHECK (has_role(school_id, 'super_admin', 'admin', 'headmaster'));
CREATE POLICY families_change ON families FOR UPDATE
    USING (has_role(school_id, 'super_admin', 'admin', 'headmaster')) WITH CHECK (has_role(school_id, 'super_admin', 'admin', 'headmaster'));
CREATE POLICY families_remove ON families FOR DELETE USING (has_role(school_id, 'super_admin', 'admin'));

CREATE TABLE parent_records (
    id                    uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id             uuid        NOT NULL,
    family_id             uuid        NOT NULL,
    full_name             text        NOT NULL,
    email                 text,
    phone                 text,
    relationship          text        NOT NULL DEFAULT ('guardian'),
    is_primary_contact    boolean     NOT NULL DEFAULT (false),
    is_billing_contact    boolean     NOT NULL DEFAULT (false),
    is_emergency_contact  boolean     NOT NULL DEFAULT (false),
    user_id               uuid,
    invite_code           text,
    created_at            timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT parent_records_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT parent_records_family_id_fkey FOREIGN KEY (family_id) REFERENCES families(id) ON DELETE CASCADE
);

ALTER TABLE parent_records ENABLE ROW LEVEL SECURITY;
CREATE POLICY parent_records_read ON parent_records FOR SELECT USING (is_staff(school_id));
-- A parent record is of a family of its school; the app account it names
-- (when it names one) belongs to the school already: a membership, a
-- guardian of one of its children, or a parent record of it linked when the
-- parent redeemed a code.
CREATE POLICY parent_records_manage ON parent_records FOR ALL
    USING (has_role(school_id, 'super_admin', 'admin'))
    WITH CHECK (has_role(school_id, 'super_admin', 'admin')
                AND (SELECT f.school_id FROM families f WHERE f.id = t.family_id) = school_id
                AND (user_id IS NULL
                     OR (user_id IN (SELECT r.user_id FROM user_roles r WHERE r.school_id = t.school_id)
                      OR user_id IN (SELECT g.user_id FROM child_guardian_links g JOIN children gc ON gc.id = g.child_id
                                     WHERE gc.school_id = t.school_id)
                      OR user_id IN (SELECT pr.user_id FROM parent_records pr WHERE pr.school_id = t.school_id))));

CREATE TABLE child_guardian_links (
    id                uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    child_id          uuid        NOT NULL,
    user_id           uuid        NOT NULL,
    parent_record_id  uuid,
    created_at        timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT child_guardian_links_child_id_user_id_key UNIQUE (child_id, user_id),
    CONSTRAINT child_guardian_links_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id) ON DELETE CASCADE,
    CONSTRAINT child_guardian_links_parent_record_id_fkey FOREIGN KEY (parent_record_id)
        REFERENCES parent_records(id) ON DELETE SET NULL
);

ALTER TABLE child_guardian_links ENABLE ROW LEVEL SECURITY;
CREATE POLICY child_guardian_links_read ON child_guardian_links FOR SELECT USING (is_staff((SELECT c.school_id FROM children c WHERE c.id = t.child_id)));
-- A guardian link joins a child to a person of the child's school, through
-- a parent record of that school when it names one.
CREATE POLICY child_guardian_links_manage ON child_guardian_links FOR ALL
    USING (has_role((SELECT c.school_id FROM children c WHERE c.id = t.child_id), 'super_admin', 'admin'))
    WITH CHECK (has_role((SELECT c.school_id FROM children c WHERE c.id = t.child_id), 'super_admin', 'admin')
                AND (parent_record_id IS NULL
                     OR (SELECT p.school_id FROM parent_records p WHERE p.id = t.parent_record_id) = (SELECT c.school_id FROM children c WHERE c.id = t.child_id))
                AND (user_id IN (SELECT r.user_id FROM user_roles r WHERE r.school_id = (SELECT c.school_id FROM children c WHERE c.id = t.child_id))
                 OR user_id IN (SELECT g.user_id FROM child_guardian_links g JOIN children gc ON gc.id = g.child_id
                                WHERE gc.school_id = (SELECT c.school_id FROM children c WHERE c.id = t.child_id))
                 OR user_id IN (SELECT pr.user_id FROM parent_records pr WHERE pr.school_id = (SELECT c.school_id FROM children c WHERE c.id = t.child_id))));

CREATE TABLE fee_templates (
    id                      uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id               uuid        NOT NULL,
    class_id                uuid,
    name                    text        NOT NULL,
    base_amount             numeric     NOT NULL,
    type                    text        NOT NULL DEFAULT ('recurring'),
    category                text        NOT NULL DEFAULT ('tuition'),
    apply_sibling_discount  boolean     NOT NULL DEFAULT (false),
    is_active               boolean     NOT NULL DEFAULT (true),
    created_at              timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT fee_templates_type_check CHECK (type IN ('recurring', 'once_off')),
    CONSTRAINT fee_templates_category_check CHECK (category IN ('tuition', 'extra', 'once_off')),
    CONSTRAINT fee_templates_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT fee_templates_class_id_fkey FOREIGN KEY (class_id) REFERENCES classes(id) ON DELETE SET NULL
);

-- Fee templates and billing settings are super_admin's.
ALTER TABLE fee_templates ENABLE ROW LEVEL SECURITY;
CREATE POLICY fee_templates_read ON fee_templates FOR SELECT USING (is_staff(school_id));
CREATE POLICY fee_templates_manage ON fee_templates FOR ALL
    USING (has_role(school_id, 'super_admin')) WITH CHECK (has_role(school_id, 'super_admin') AND (class_id IS NULL OR (SELECT k.school_id FROM classes k WHERE k.id = t.class_id) = school_id));

-- One fee per template and month; deleting a template leaves its fees.
CREATE TABLE fees (
    id                    uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id             uuid        NOT NULL,
    template_id           uuid,
    name                  text        NOT NULL,
    due_date              date        NOT NULL,
    billing_period_start  date,
    billing_period_end    date,
    created_by            uuid        DEFAULT (auth_uid()),
    created_at            timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT fees_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id),
    CONSTRAINT fees_template_id_fkey FOREIGN KEY (template_id) REFERENCES fee_templates(id) ON DELETE SET NULL,
    -- A month is billed once per template, however often and wherever it is generated.
    CONSTRAINT fees_school_id_template_id_billing_period_start_key UNIQUE (school_id, template_id, billing_period_start)
);

-- Invoices (generation, payments, cancelling) are super_admin's and admin's.
ALTER TABLE fees ENABLE ROW LEVEL SECURITY;
CREATE POLICY fees_read ON fees FOR SELECT USING (is_staff(school_id));
-- Fees are made in their maker's own name, from the school's own templates.
CREATE POLICY fees_make ON fees FOR INSERT
    WITH CHECK (has_role(school_id, 'super_admin', 'admin') AND created_by = auth_uid()
                AND (template_id IS NULL OR (SELECT ft.school_id FROM fee_templates ft WHERE ft.id = t.template_id) = school_id));
CREATE POLICY fees_change ON fees FOR UPDATE
    USING (has_role(school_id, 'super_admin', 'admin'))
    WITH CHECK (has_role(school_id, 'super_admin', 'admin')
                AND (template_id IS NULL OR (SELECT ft.school_id FROM fee_templates ft WHERE ft.id = t.template_id) = school_id));
CREATE POLICY fees_remove ON fees FOR DELETE USING (has_role(school_id, 'super_admin', 'admin'));
-- Who wrote it stays on record.
CREATE TRIGGER fees_keep_author BEFORE UPDATE OF created_by ON fees
    WHEN NEW.created_by IS NOT OLD.created_by
BEGIN
    SELECT RAISE(ABORT, '42501: a fee keeps who made it');
END;

-- An invoice line: one fee charged to one child.
CREATE TABLE fee_assignments (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    fee_id        uuid        NOT NULL,
    child_id      uuid        NOT NULL,
    base_amount   numeric     NOT NULL,
    discount_pct  numeric     NOT NULL DEFAULT (0),
    final_amount  numeric     NOT NULL,
    status        text        NOT NULL DEFAULT ('pending'),
    notes         text,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT fee_assignments_status_check
        CHECK (status IN ('pending', 'paid', 'partial', 'overdue', 'cancelled')),
    CONSTRAINT fee_assignments_fee_id_fkey FOREIGN KEY (fee_id) REFERENCES fees(id) ON DELETE CASCADE,
    CONSTRAINT fee_assignments_child_id_fkey FOREIGN KEY (child_id) REFERENCES children(id),
    -- A child is charged a fee once.
    CONSTRAINT fee_assignments_fee_id_child_id_key UNIQUE (fee_id, child_id)
);
-- Invoice lines are listed newest first, a page at a time.
CREATE INDEX fee_assignments_created_at_idx ON fee_assignments (created_at DESC);

ALTER TABLE fee_assignments ENABLE ROW LEVEL SECURITY;
CREATE POLICY fee_assignments_read ON fee_assignments FOR SELECT USING (is_staff((SELECT f.school_id FROM fees f WHERE f.id = t.fee_id)));
CREATE POLICY fee_assignments_manage ON fee_assignments FOR ALL
    USING (has_role((SELECT f.school_id FROM fees f WHERE f.id = t.fee_id), 'super_admin', 'admin'))
    WITH CHECK (has_role((SELECT f.school_id FROM fees f WHERE f.id = t.fee_id), 'super_admin', 'admin')
                AND (SELECT c.school_id FROM children c WHERE c.id = t.child_id) = (SELECT f.school_id FROM fees f WHERE f.id = t.fee_id));

-- A payment's amount is money to the cent, below ten thousand million:
-- larger amounts are refused (22003 numeric field overflow).
CREATE TABLE payments (
    id                 uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    fee_assignment_id  uuid        NOT NULL,
    amount             numeric(12,2) NOT NULL,
    method             text        NOT NULL DEFAULT ('eft'),
    reference          text,
    notes              text,
    paid_at            timestamptz NOT NULL DEFAULT (now()),
    recorded_by        uuid        DEFAULT (auth_uid()),
    created_at         timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT payments_method_check CHECK (method IN ('cash', 'eft', 'payfast', 'other')),
    CONSTRAINT payments_fee_assignment_id_fkey FOREIGN KEY (fee_assignment_id)
        REFERENCES fee_assignments(id) ON DELETE CASCADE
);

ALTER TABLE payments ENABLE ROW LEVEL SECURITY;
CREATE POLICY payments_read ON payments FOR SELECT USING (is_staff((SELECT f.school_id FROM fee_assignments a JOIN fees f ON f.id = a.fee_id WHERE a.id = t.fee_assignment_id)));
-- A payment is recorded in the recorder's own name.
CREATE POLICY payments_record ON payments FOR INSERT
    WITH CHECK (has_role((SELECT f.school_id FROM fee_assignments a JOIN fees f ON f.id = a.fee_id WHERE a.id = t.fee_assignment_id), 'super_admin', 'admin') AND recorded_by = auth_uid());
CREATE POLICY payments_change ON payments FOR UPDATE
    USING (has_role((SELECT f.school_id FROM fee_assignments a JOIN fees f ON f.id = a.fee_id WHERE a.id = t.fee_assignment_id), 'super_admin', 'admin'))
    WITH CHECK (has_role((SELECT f.school_id FROM fee_assignments a JOIN fees f ON f.id = a.fee_id WHERE a.id = t.fee_assignment_id), 'super_admin', 'admin'));
CREATE POLICY payments_remove ON payments FOR DELETE
    USING (has_role((SELECT f.school_id FROM fee_assignments a JOIN fees f ON f.id = a.fee_id WHERE a.id = t.fee_assignment_id), 'super_admin', 'admin'));
-- Who wrote it stays on record.
CREATE TRIGGER payments_keep_author BEFORE UPDATE OF recorded_by ON payments
    WHEN NEW.recorded_by IS NOT OLD.recorded_by
BEGIN
    SELECT RAISE(ABORT, '42501: a payment keeps who recorded it');
END;

-- One row per school: the school is the key an upsert resolves on.
CREATE TABLE billing_settings (
    school_id                 uuid        NOT NULL PRIMARY KEY,
    due_day                   integer     NOT NULL DEFAULT (7),
    grace_period_days         integer     NOT NULL DEFAULT (3),
    auto_generate             boolean     NOT NULL DEFAULT (false),
    bank_name                 text,
    bank_account_holder       text,
    bank_account_number       text,
    bank_branch_code          text,
    payment_reference_prefix  text        NOT NULL DEFAULT ('SCH'),
    updated_at                timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT billing_settings_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id)
);

ALTER TABLE billing_settings ENABLE ROW LEVEL SECURITY;
CREATE POLICY billing_settings_read ON billing_settings FOR SELECT USING (is_staff(school_id));
CREATE POLICY billing_settings_add ON billing_settings FOR INSERT WITH CHECK (has_role(school_id, 'super_admin'));
CREATE POLICY billing_settings_change ON billing_settings FOR UPDATE
    USING (has_role(school_id, 'super_admin')) WITH CHECK (has_role(school_id, 'super_admin'));

CREATE TABLE sibling_discount_rules (
    id            uuid        NOT NULL PRIMARY KEY DEFAULT (gen_random_uuid()),
    school_id     uuid        NOT NULL,
    sibling_rank  integer     NOT NULL,
    discount_pct  numeric     NOT NULL,
    created_at    timestamptz NOT NULL DEFAULT (now()),
    CONSTRAINT sibling_discount_rules_school_id_sibling_rank_key UNIQUE (school_id, sibling_rank),
    CONSTRAINT sibling_discount_rules_school_id_fkey FOREIGN KEY (school_id) REFERENCES schools(id)
);

ALTER TABLE sibling_discount_rules ENABLE ROW LEVEL SECURITY;
CREATE POLICY sibling_discount_rules_read ON sibling_discount_rules FOR SELECT USING (is_staff(school_id));
CREATE POLICY sibling_discount_rules_manage ON sibling_discount_rules FOR ALL
    USING (has_role(school_id, 'super_admin')) WITH CHECK (has_role(school_id, 'super_admin'));

-- replace_sibling_discount_rules and record_payment are procedures of the
-- project's optional migration: backend/migrations holds their SQL as a
-- school's backend installs it; the stand-in runs them in C++
-- (src/procedures/billing_procedures.cpp).

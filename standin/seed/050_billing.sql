-- Billing of the demo school: the Khumalo-Dlamini family with two
-- half-sisters in different classes (Naledi, the elder, with the Little
-- Lions and Amahle with the Butterflies) and their parents, the O'Brien
-- family with one child, fee templates, a sibling discount ladder, the bank
-- details, and last month's invoices (tuition for every child, aftercare for
-- the Little Lions): one paid in full, one partly paid, the rest still open
-- and overdue.

INSERT INTO families (id, school_id, display_name, notes, invite_code, debtor_code) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000f1', '5c4f2a10-0000-4000-8000-000000000001', 'Khumalo-Dlamini',
     'Both parents share pick-up; invoices go to Nomsa.', 'KHUDLA7', 'DEB-0001'),
    ('5c4f2a10-0000-4000-8000-0000000000f2', '5c4f2a10-0000-4000-8000-000000000001', 'O''Brien',
     NULL, 'OBRIEN4', 'DEB-0002');

INSERT INTO parent_records (id, school_id, family_id, full_name, email, phone, relationship,
                            is_primary_contact, is_billing_contact, is_emergency_contact) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000e1', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000f1',
     'Nomsa Dlamini', 'nomsa.dlamini@example.test', '+27 82 555 0101', 'mother', 1, 1, 1),
    ('5c4f2a10-0000-4000-8000-0000000000e2', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000f1',
     'Sipho Khumalo', 'sipho.khumalo@example.test', '+27 82 555 0102', 'father', 0, 0, 1),
    ('5c4f2a10-0000-4000-8000-0000000000e3', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000f2',
     'Siobhan O''Brien', 'siobhan.obrien@example.test', '+27 83 555 0201', 'mother', 1, 1, 1);

UPDATE children SET family_id = '5c4f2a10-0000-4000-8000-0000000000f1'
 WHERE id IN ('5c4f2a10-0000-4000-8000-0000000000d1', '5c4f2a10-0000-4000-8000-0000000000d5');
UPDATE children SET family_id = '5c4f2a10-0000-4000-8000-0000000000f2'
 WHERE id = '5c4f2a10-0000-4000-8000-0000000000d2';

INSERT INTO fee_templates (id, school_id, class_id, name, base_amount, type, category,
                           apply_sibling_discount, is_active) VALUES
    ('5c4f2a10-0000-4000-8000-000000000101', '5c4f2a10-0000-4000-8000-000000000001', NULL,
     'Tuition', 3500, 'recurring', 'tuition', 1, 1),
    ('5c4f2a10-0000-4000-8000-000000000102', '5c4f2a10-0000-4000-8000-000000000001', NULL,
     'Meals', 650, 'recurring', 'extra', 0, 1),
    ('5c4f2a10-0000-4000-8000-000000000103', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c2',
     'Aftercare', 900, 'recurring', 'extra', 1, 1),
    ('5c4f2a10-0000-4000-8000-000000000104', '5c4f2a10-0000-4000-8000-000000000001', NULL,
     'Registration', 1200, 'once_off', 'once_off', 0, 0);

INSERT INTO sibling_discount_rules (id, school_id, sibling_rank, discount_pct) VALUES
    ('5c4f2a10-0000-4000-8000-000000000201', '5c4f2a10-0000-4000-8000-000000000001', 1, 0),
    ('5c4f2a10-0000-4000-8000-000000000202', '5c4f2a10-0000-4000-8000-000000000001', 2, 10),
    ('5c4f2a10-0000-4000-8000-000000000203', '5c4f2a10-0000-4000-8000-000000000001', 3, 15);

INSERT INTO billing_settings (school_id, due_day, grace_period_days, auto_generate, bank_name, bank_account_holder,
                              bank_account_number, bank_branch_code, payment_reference_prefix) VALUES
    ('5c4f2a10-0000-4000-8000-000000000001', 7, 3, 0, 'First National Bank', 'Sunbird Preschool',
     '62845190321', '250655', 'SUN');

-- Last month's fees, named and dated as a generation names and dates them.
INSERT INTO fees (id, school_id, template_id, name, due_date, billing_period_start, billing_period_end, created_by)
SELECT '5c4f2a10-0000-4000-8000-000000000301', '5c4f2a10-0000-4000-8000-000000000001',
       '5c4f2a10-0000-4000-8000-000000000101', 'Tuition — ' || label,
       date(start, '+6 days'), start, date(start, '+1 month', '-1 day'), '5c4f2a10-0000-4000-8000-0000000000a1'
  FROM (SELECT start,
               CASE CAST(strftime('%m', start) AS INTEGER)
                   WHEN 1 THEN 'January' WHEN 2 THEN 'February' WHEN 3 THEN 'March' WHEN 4 THEN 'April'
                   WHEN 5 THEN 'May' WHEN 6 THEN 'June' WHEN 7 THEN 'July' WHEN 8 THEN 'August'
                   WHEN 9 THEN 'September' WHEN 10 THEN 'October' WHEN 11 THEN 'November' ELSE 'December'
               END || ' ' || strftime('%Y', start) AS label
          FROM (SELECT date('now', 'localtime', 'start of month', '-1 month') AS start));

INSERT INTO fees (id, school_id, template_id, name, due_date, billing_period_start, billing_period_end, created_by)
SELECT '5c4f2a10-0000-4000-8000-000000000302', school_id, '5c4f2a10-0000-4000-8000-000000000103',
       replace(name, 'Tuition', 'Aftercare'), due_date, billing_period_start, billing_period_end, created_by
  FROM fees WHERE id = '5c4f2a10-0000-4000-8000-000000000301';

-- Tuition for every child (Amahle, the younger sister, with the rank-2
-- discount) and aftercare for the Little Lions.
INSERT INTO fee_assignments (id, fee_id, child_id, base_amount, discount_pct, final_amount, status) VALUES
    ('5c4f2a10-0000-4000-8000-000000000401', '5c4f2a10-0000-4000-8000-000000000301', '5c4f2a10-0000-4000-8000-0000000000d1', 3500, 10, 3150, 'pending'),
    ('5c4f2a10-0000-4000-8000-000000000402', '5c4f2a10-0000-4000-8000-000000000301', '5c4f2a10-0000-4000-8000-0000000000d2', 3500, 0, 3500, 'paid'),
    ('5c4f2a10-0000-4000-8000-000000000403', '5c4f2a10-0000-4000-8000-000000000301', '5c4f2a10-0000-4000-8000-0000000000d3', 3500, 0, 3500, 'pending'),
    ('5c4f2a10-0000-4000-8000-000000000404', '5c4f2a10-0000-4000-8000-000000000301', '5c4f2a10-0000-4000-8000-0000000000d4', 3500, 0, 3500, 'pending'),
    ('5c4f2a10-0000-4000-8000-000000000405', '5c4f2a10-0000-4000-8000-000000000301', '5c4f2a10-0000-4000-8000-0000000000d5', 3500, 0, 3500, 'partial'),
    ('5c4f2a10-0000-4000-8000-000000000406', '5c4f2a10-0000-4000-8000-000000000302', '5c4f2a10-0000-4000-8000-0000000000d4', 900, 0, 900, 'pending'),
    ('5c4f2a10-0000-4000-8000-000000000407', '5c4f2a10-0000-4000-8000-000000000302', '5c4f2a10-0000-4000-8000-0000000000d5', 900, 0, 900, 'pending');

INSERT INTO payments (id, fee_assignment_id, amount, method, reference, paid_at, recorded_by) VALUES
    ('5c4f2a10-0000-4000-8000-000000000501', '5c4f2a10-0000-4000-8000-000000000402', 3500, 'eft', 'SUN-OBRIEN',
     strftime('%Y-%m-%dT%H:%M:%S', 'now', 'start of month', '-1 month', '+4 days', '+9 hours') || '.000000+00:00',
     '5c4f2a10-0000-4000-8000-0000000000a1'),
    ('5c4f2a10-0000-4000-8000-000000000502', '5c4f2a10-0000-4000-8000-000000000405', 1500, 'cash', NULL,
     strftime('%Y-%m-%dT%H:%M:%S', 'now', 'start of month', '-1 month', '+9 days', '+11 hours') || '.000000+00:00',
     '5c4f2a10-0000-4000-8000-0000000000a1');

-- Siobhan O'Brien has joined the family with the app: her record names her
-- account, which sees Liam through its guardian link.
UPDATE parent_records SET user_id = '5c4f2a10-0000-4000-8000-0000000000a7'
 WHERE id = '5c4f2a10-0000-4000-8000-0000000000e3';
INSERT INTO child_guardian_links (child_id, user_id, parent_record_id) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000d2', '5c4f2a10-0000-4000-8000-0000000000a7', '5c4f2a10-0000-4000-8000-0000000000e3');
-- The parents who write in the message threads are guardians of the
-- children the threads are about: Nomsa Dlamini of Amahle, Karin van Wyk of
-- Pieter.
INSERT INTO child_guardian_links (child_id, user_id) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000d1', '5c4f2a10-0000-4000-8000-000000004a01'),
    ('5c4f2a10-0000-4000-8000-0000000000d4', '5c4f2a10-0000-4000-8000-000000004a02');
-- This month's extras, billed outside the templates (so that generating a
-- month never meets them): the holiday club, due ten days ago; swimming, due
-- three days ago; and an outing, due in twelve days. Between them an invoice
-- in every status, part payments, and overdue accounts in each age band.
INSERT INTO fees (id, school_id, template_id, name, due_date, billing_period_start, billing_period_end, created_by)
SELECT id, '5c4f2a10-0000-4000-8000-000000000001', NULL, title || ' — ' || label,
       due, start, date(start, '+1 month', '-1 day'), '5c4f2a10-0000-4000-8000-0000000000a1'
  FROM (SELECT date('now', 'localtime', 'start of month') AS start,
               CASE CAST(strftime('%m', 'now', 'localtime') AS INTEGER)
                   WHEN 1 THEN 'January' WHEN 2 THEN 'February' WHEN 3 THEN 'March' WHEN 4 THEN 'April'
                   WHEN 5 THEN 'May' WHEN 6 THEN 'June' WHEN 7 THEN 'July' WHEN 8 THEN 'August'
                   WHEN 9 THEN 'September' WHEN 10 THEN 'October' WHEN 11 THEN 'November' ELSE 'December'
               END || ' ' || strftime('%Y', 'now', 'localtime') AS label) AS month,
       (SELECT '5c4f2a10-0000-4000-8000-000000000303' AS id, 'Holiday club' AS title,
               date('now', 'localtime', '-10 days') AS due
        UNION ALL SELECT '5c4f2a10-0000-4000-8000-000000000304', 'Swimming', date('now', 'localtime', '-3 days')
        UNION ALL SELECT '5c4f2a10-0000-4000-8000-000000000305', 'Outing', date('now', 'localtime', '+12 days'));

INSERT INTO fee_assignments (id, fee_id, child_id, base_amount, discount_pct, final_amount, status) VALUES
    ('5c4f2a10-0000-4000-8000-000000000408', '5c4f2a10-0000-4000-8000-000000000303', '5c4f2a10-0000-4000-8000-0000000000d1', 850, 0, 850, 'overdue'),
    ('5c4f2a10-0000-4000-8000-000000000409', '5c4f2a10-0000-4000-8000-000000000303', '5c4f2a10-0000-4000-8000-0000000000d2', 850, 0, 850, 'partial'),
    ('5c4f2a10-0000-4000-8000-000000000410', '5c4f2a10-0000-4000-8000-000000000303', '5c4f2a10-0000-4000-8000-0000000000d3', 850, 0, 850, 'paid'),
    ('5c4f2a10-0000-4000-8000-000000000411', '5c4f2a10-0000-4000-8000-000000000303', '5c4f2a10-0000-4000-8000-0000000000d4', 850, 0, 850, 'cancelled'),
    ('5c4f2a10-0000-4000-8000-000000000412', '5c4f2a10-0000-4000-8000-000000000304', '5c4f2a10-0000-4000-8000-0000000000d5', 480, 0, 480, 'pending'),
    ('5c4f2a10-0000-4000-8000-000000000413', '5c4f2a10-0000-4000-8000-000000000304', '5c4f2a10-0000-4000-8000-0000000000d3', 480, 0, 480, 'partial'),
    ('5c4f2a10-0000-4000-8000-000000000414', '5c4f2a10-0000-4000-8000-000000000304', '5c4f2a10-0000-4000-8000-0000000000d4', 480, 0, 480, 'pending'),
    ('5c4f2a10-0000-4000-8000-000000000415', '5c4f2a10-0000-4000-8000-000000000305', '5c4f2a10-0000-4000-8000-0000000000d1', 250, 0, 250, 'pending'),
    ('5c4f2a10-0000-4000-8000-000000000416', '5c4f2a10-0000-4000-8000-000000000305', '5c4f2a10-0000-4000-8000-0000000000d2', 250, 0, 250, 'paid');

INSERT INTO payments (id, fee_assignment_id, amount, method, reference, paid_at, recorded_by) VALUES
    ('5c4f2a10-0000-4000-8000-000000000503', '5c4f2a10-0000-4000-8000-000000000409', 350, 'cash', NULL,
     strftime('%Y-%m-%dT%H:%M:%S', 'now', '-12 days', 'start of day', '+8 hours') || '.000000+00:00',
     '5c4f2a10-0000-4000-8000-0000000000a1'),
    ('5c4f2a10-0000-4000-8000-000000000504', '5c4f2a10-0000-4000-8000-000000000410', 850, 'eft', 'SUN-NAIDOO',
     strftime('%Y-%m-%dT%H:%M:%S', 'now', '-11 days', 'start of day', '+10 hours') || '.000000+00:00',
     '5c4f2a10-0000-4000-8000-0000000000a1'),
    ('5c4f2a10-0000-4000-8000-000000000505', '5c4f2a10-0000-4000-8000-000000000413', 200, 'other', 'Voucher 118',
     strftime('%Y-%m-%dT%H:%M:%S', 'now', '-5 days', 'start of day', '+12 hours') || '.000000+00:00',
     '5c4f2a10-0000-4000-8000-0000000000a1'),
    ('5c4f2a10-0000-4000-8000-000000000506', '5c4f2a10-0000-4000-8000-000000000416', 250, 'payfast', 'PF-20931',
     strftime('%Y-%m-%dT%H:%M:%S', 'now', '-2 days', 'start of day', '+7 hours') || '.000000+00:00',
     '5c4f2a10-0000-4000-8000-0000000000a1');

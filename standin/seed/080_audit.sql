-- The demo school's audit log before the demo is used: a filed incident, a
-- child's edited medical notes, a new fee template, a revoked invite code,
-- a removed class and a staff member whose access was removed. Later rows
-- come from the stand-in's own writes.

INSERT INTO audit_log (id, school_id, table_name, record_id, action, user_id, user_email, old_data, new_data, created_at) VALUES
    ('5c4f2a10-0000-4000-8000-000000009a01', '5c4f2a10-0000-4000-8000-000000000001', 'incidents', '5c4f2a10-0000-4000-8000-000000003101', 'INSERT',
     '5c4f2a10-0000-4000-8000-0000000000a1', 'headmaster@demo.kestrin.test', NULL,
     '{"id":"5c4f2a10-0000-4000-8000-000000003101","child_id":"5c4f2a10-0000-4000-8000-0000000000d2","school_id":"5c4f2a10-0000-4000-8000-000000000001","severity":"minor","description":"Tripped over a tricycle on the playground and grazed his knee.","body_location":"Left knee","action_taken":"Cleaned and covered with a plaster.","first_aid_given":true,"witnessed_by":"Thandi M."}',
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-2 hours')),
    ('5c4f2a10-0000-4000-8000-000000009a02', '5c4f2a10-0000-4000-8000-000000000001', 'children', '5c4f2a10-0000-4000-8000-0000000000d3', 'UPDATE',
     '5c4f2a10-0000-4000-8000-0000000000a1', 'headmaster@demo.kestrin.test',
     '{"id":"5c4f2a10-0000-4000-8000-0000000000d3","first_name":"Zara","last_name":"Naidoo","medical_notes":null,"photo_consent":true,"updated_at":"2025-01-10T08:00:00+00:00"}',
     '{"id":"5c4f2a10-0000-4000-8000-0000000000d3","first_name":"Zara","last_name":"Naidoo","medical_notes":"Mild asthma: inhaler in her bag","photo_consent":false,"updated_at":"2025-02-03T09:12:00+00:00"}',
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-1 days', '-3 hours')),
    ('5c4f2a10-0000-4000-8000-000000009a03', '5c4f2a10-0000-4000-8000-000000000001', 'fee_templates', '5c4f2a10-0000-4000-8000-000000000105', 'INSERT',
     '5c4f2a10-0000-4000-8000-0000000000a4', 'owner@demo.kestrin.test', NULL,
     '{"id":"5c4f2a10-0000-4000-8000-000000000105","school_id":"5c4f2a10-0000-4000-8000-000000000001","name":"Aftercare","base_amount":850.0,"frequency":"monthly","is_active":true}',
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-2 days', '-1 hours')),
    ('5c4f2a10-0000-4000-8000-000000009a04', '5c4f2a10-0000-4000-8000-000000000001', 'staff_invite_codes', NULL, 'UPDATE',
     '5c4f2a10-0000-4000-8000-0000000000a4', 'owner@demo.kestrin.test',
     '{"school_id":"5c4f2a10-0000-4000-8000-000000000001","role":"teacher","is_used":false}',
     '{"school_id":"5c4f2a10-0000-4000-8000-000000000001","role":"teacher","is_used":true}',
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-3 days')),
    ('5c4f2a10-0000-4000-8000-000000009a05', '5c4f2a10-0000-4000-8000-000000000001', 'classes', '5c4f2a10-0000-4000-8000-0000000000c7', 'DELETE',
     '5c4f2a10-0000-4000-8000-0000000000a4', 'owner@demo.kestrin.test',
     '{"id":"5c4f2a10-0000-4000-8000-0000000000c7","school_id":"5c4f2a10-0000-4000-8000-000000000001","name":"Owls","color":"#7A9CC6","age_group":"1-2 years","capacity":8}',
     NULL,
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-5 days')),
    ('5c4f2a10-0000-4000-8000-000000009a06', '5c4f2a10-0000-4000-8000-000000000001', 'user_roles', '5c4f2a10-0000-4000-8000-0000000008b3', 'UPDATE',
     NULL, NULL,
     '{"id":"5c4f2a10-0000-4000-8000-0000000008b3","role":"teacher","is_active":true}',
     '{"id":"5c4f2a10-0000-4000-8000-0000000008b3","role":"teacher","is_active":false}',
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-9 days'));

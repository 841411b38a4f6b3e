-- Administration: more of the demo school's staff (a relief teacher of the
-- Little Lions, an administrator, and a teacher whose access was removed) and
-- open staff invite codes that expire soon, one of them for an address.

INSERT INTO user_profiles (id, full_name, email, preferred_language) VALUES
    ('5c4f2a10-0000-4000-8000-0000000008a1', 'Sipho Ndlovu', 'sipho@demo.kestrin.test', 'en'),
    ('5c4f2a10-0000-4000-8000-0000000008a2', 'Annelie du Plessis', 'annelie@demo.kestrin.test', 'af'),
    ('5c4f2a10-0000-4000-8000-0000000008a3', 'Grace Adams', 'grace@demo.kestrin.test', 'en');

INSERT INTO user_roles (id, user_id, school_id, role, class_id, is_active) VALUES
    ('5c4f2a10-0000-4000-8000-0000000008b1', '5c4f2a10-0000-4000-8000-0000000008a1', '5c4f2a10-0000-4000-8000-000000000001', 'temp_teacher', '5c4f2a10-0000-4000-8000-0000000000c2', 1),
    ('5c4f2a10-0000-4000-8000-0000000008b2', '5c4f2a10-0000-4000-8000-0000000008a2', '5c4f2a10-0000-4000-8000-000000000001', 'admin', NULL, 1),
    ('5c4f2a10-0000-4000-8000-0000000008b3', '5c4f2a10-0000-4000-8000-0000000008a3', '5c4f2a10-0000-4000-8000-000000000001', 'teacher', '5c4f2a10-0000-4000-8000-0000000000c1', 0);

INSERT INTO staff_invite_codes (school_id, code, role, class_id, invited_email, created_by, is_used, expires_at, created_at) VALUES
    ('5c4f2a10-0000-4000-8000-000000000001', 'K7WP3QHD', 'teacher', '5c4f2a10-0000-4000-8000-0000000000c1', 'nomsa@demo.kestrin.test',
     '5c4f2a10-0000-4000-8000-0000000000a1', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '+6 days', '+2 hours'),
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-1 days')),
    ('5c4f2a10-0000-4000-8000-000000000001', 'HM4TZ9RE', 'headmaster', NULL, NULL,
     '5c4f2a10-0000-4000-8000-0000000000a4', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '+1 days', '+3 hours'),
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-6 days'));

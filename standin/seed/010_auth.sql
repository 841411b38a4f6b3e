-- Open staff invite codes of the demo school: a teacher of the Butterflies,
-- a relief teacher of the Little Lions, and one code already used.

INSERT INTO staff_invite_codes (school_id, code, role, class_id, created_by, is_used, expires_at) VALUES
    ('5c4f2a10-0000-4000-8000-000000000001', 'SUNB-2025', 'teacher', '5c4f2a10-0000-4000-8000-0000000000c1',
     '5c4f2a10-0000-4000-8000-0000000000a1', 0, '2099-12-31T00:00:00+00:00'),
    ('5c4f2a10-0000-4000-8000-000000000001', 'LION-4455', 'temp_teacher', '5c4f2a10-0000-4000-8000-0000000000c2',
     '5c4f2a10-0000-4000-8000-0000000000a1', 0, '2099-12-31T00:00:00+00:00'),
    ('5c4f2a10-0000-4000-8000-000000000001', 'USED-0001', 'teacher', NULL,
     '5c4f2a10-0000-4000-8000-0000000000a1', 1, '2099-12-31T00:00:00+00:00');

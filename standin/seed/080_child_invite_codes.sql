-- Parents' invite codes of the demo school: one fresh, one that runs out
-- tomorrow, one past its expiry but not yet used, and one used.
INSERT INTO child_invite_codes (id, school_id, child_id, code, created_by, is_used, expires_at, created_at) VALUES
    ('5c4f2a10-0000-4000-8000-0000000009c1', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000d1', 'AMD4KX7P',
     '5c4f2a10-0000-4000-8000-0000000000a4', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '+6 days', '+5 hours'),
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-1 days')),
    ('5c4f2a10-0000-4000-8000-0000000009c2', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000d4', 'PVW9TQ3M',
     '5c4f2a10-0000-4000-8000-0000000000a4', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '+1 days', '+8 hours'),
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-6 days')),
    ('5c4f2a10-0000-4000-8000-0000000009c3', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000d3', 'ZNR2HW8C',
     '5c4f2a10-0000-4000-8000-0000000000a1', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-2 days'),
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-9 days')),
    ('5c4f2a10-0000-4000-8000-0000000009c4', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000d2', 'LBR7MJ4S',
     '5c4f2a10-0000-4000-8000-0000000000a1', 1, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '+3 days'),
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-4 days'));

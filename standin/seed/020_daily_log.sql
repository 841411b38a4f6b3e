-- Today's care logs of the Butterflies: Amahle arrived happy, had breakfast,
-- a nap and a nappy change; Liam is at home with a cold. Times are moments
-- (timestamptz, kept in UTC): today's local wall times turned into UTC.

INSERT INTO daily_logs (id, child_id, school_id, class_id, log_date, is_present, absence_reason, arrival_time,
                        arrival_mood, breakfast_status, breakfast_notes, teacher_note, nappy_pees)
VALUES
    ('5c4f2a10-0000-4000-8000-0000000000e1', '5c4f2a10-0000-4000-8000-0000000000d1',
     '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1',
     date('now', 'localtime'), 1, NULL,
     strftime('%Y-%m-%dT%H:%M:%S+00:00', date('now', 'localtime') || ' 07:40:00', 'utc'),
     'happy', 'ate_well', 'Oats with banana', 'Painted a sunflower for mom.', 1),
    ('5c4f2a10-0000-4000-8000-0000000000e2', '5c4f2a10-0000-4000-8000-0000000000d2',
     '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1',
     date('now', 'localtime'), 0, 'Has a cold', NULL, NULL, NULL, NULL, NULL, 0);

INSERT INTO sleep_entries (id, child_id, daily_log_id, sleep_start, sleep_end, notes) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000f1', '5c4f2a10-0000-4000-8000-0000000000d1',
     '5c4f2a10-0000-4000-8000-0000000000e1',
     strftime('%Y-%m-%dT%H:%M:%S+00:00', date('now', 'localtime') || ' 12:15:00', 'utc'),
     strftime('%Y-%m-%dT%H:%M:%S+00:00', date('now', 'localtime') || ' 13:30:00', 'utc'), 'Slept soundly');

INSERT INTO nappy_entries (id, child_id, daily_log_id, entry_time, nappy_type, notes) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000f2', '5c4f2a10-0000-4000-8000-0000000000d1',
     '5c4f2a10-0000-4000-8000-0000000000e1',
     strftime('%Y-%m-%dT%H:%M:%S+00:00', date('now', 'localtime') || ' 10:05:00', 'utc'), 'wet', NULL);

-- The Butterflies' register of the school day before today (Friday after a
-- weekend), for the view-only days.
INSERT INTO daily_logs (id, child_id, school_id, class_id, log_date, is_present, arrival_mood, breakfast_status,
                        morning_snack_status, lunch_status, teacher_note, sunscreen_applied)
VALUES
    ('5c4f2a10-0000-4000-8000-000000007e11', '5c4f2a10-0000-4000-8000-0000000000d1',
     '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', date('now', 'localtime', CASE strftime('%w', 'now', 'localtime') WHEN '1' THEN '-3 days' WHEN '0' THEN '-2 days' ELSE '-1 day' END), 1,
     'happy', 'ate_well', 'ate_some', 'ate_well', 'Loved the water play.', 1),
    ('5c4f2a10-0000-4000-8000-000000007e12', '5c4f2a10-0000-4000-8000-000000007d01',
     '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', date('now', 'localtime', CASE strftime('%w', 'now', 'localtime') WHEN '1' THEN '-3 days' WHEN '0' THEN '-2 days' ELSE '-1 day' END), 1,
     'tired', 'ate_some', NULL, 'ate_none', NULL, 0),
    ('5c4f2a10-0000-4000-8000-000000007e13', '5c4f2a10-0000-4000-8000-000000007d07',
     '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', date('now', 'localtime', CASE strftime('%w', 'now', 'localtime') WHEN '1' THEN '-3 days' WHEN '0' THEN '-2 days' ELSE '-1 day' END), 0,
     NULL, NULL, NULL, NULL, NULL, 0);


-- The demo school's calendar (an event and a market day this month, a
-- holiday, a yearly celebration), the staff's birthdays, the Butterflies'
-- programme of this week, and three message threads with parents: one
-- about a Butterflies child, one about no child and one about a Little
-- Lions child (which the Butterflies teacher does not see).

UPDATE user_profiles SET date_of_birth = '1984-' || strftime('%m-%d', 'now', 'localtime', '+9 days')
    WHERE id = '5c4f2a10-0000-4000-8000-0000000000a1';
UPDATE user_profiles SET date_of_birth = '1995-' || strftime('%m-%d', 'now', 'localtime', 'start of month', '+17 days')
    WHERE id = '5c4f2a10-0000-4000-8000-0000000000a2';

INSERT INTO user_profiles (id, full_name, email, preferred_language) VALUES
    ('5c4f2a10-0000-4000-8000-000000004a01', 'Nomsa Dlamini', 'nomsa.dlamini@example.test', 'en'),
    ('5c4f2a10-0000-4000-8000-000000004a02', 'Karin van Wyk', 'karin.vanwyk@example.test', 'af');

INSERT INTO calendar_events (id, school_id, title, description, start_date, end_date, event_type, scope, target_class_ids,
                             color, is_yearly, created_by) VALUES
    ('5c4f2a10-0000-4000-8000-000000004001', '5c4f2a10-0000-4000-8000-000000000001', 'Sports day',
     'Races, egg-and-spoon and a picnic on the field.', date('now', 'localtime', 'start of month', '+19 days'),
     date('now', 'localtime', 'start of month', '+19 days'), 'school_event', 'school_wide', '[]', NULL, 0,
     '5c4f2a10-0000-4000-8000-0000000000a1'),
    ('5c4f2a10-0000-4000-8000-000000004002', '5c4f2a10-0000-4000-8000-000000000001', 'Mid-term break',
     'The school is closed.', date('now', 'localtime', '+10 days'), date('now', 'localtime', '+14 days'), 'holiday', 'school_wide', '[]', NULL, 0,
     '5c4f2a10-0000-4000-8000-0000000000a1'),
    ('5c4f2a10-0000-4000-8000-000000004003', '5c4f2a10-0000-4000-8000-000000000001', 'Heritage Day',
     'Come dressed in your family''s traditional clothes.', '2024-09-24', '2024-09-24', 'celebration', 'school_wide', '[]',
     NULL, 1, '5c4f2a10-0000-4000-8000-0000000000a1'),
    ('5c4f2a10-0000-4000-8000-000000004004', '5c4f2a10-0000-4000-8000-000000000001', 'Butterflies market day',
     'The children sell their own baking; bring some coins.', date('now', 'localtime', 'start of month', '+5 days'),
     date('now', 'localtime', 'start of month', '+5 days'), 'market_day', 'class_specific',
     '["5c4f2a10-0000-4000-8000-0000000000c1"]', '#F4A259', 0, '5c4f2a10-0000-4000-8000-0000000000a2');

INSERT INTO weekly_content (id, class_id, school_id, week_start, theme, theme_description, songs, books, activities,
                            learning_goals, notes, created_by, child_of_the_week_id) VALUES
    ('5c4f2a10-0000-4000-8000-000000004101', '5c4f2a10-0000-4000-8000-0000000000c1', '5c4f2a10-0000-4000-8000-000000000001',
     date('now', 'localtime', 'weekday 0', '-6 days'), 'Under the sea', 'Fish, shells and the creatures of the rock pools.',
     '["Baby Shark","Slippery Fish"]', '["The Rainbow Fish","Commotion in the Ocean"]',
     '["Paper-plate jellyfish","Sand and water play"]', '["Count to ten","Name five sea animals"]',
     'Please send an old T-shirt for painting on Wednesday.', '5c4f2a10-0000-4000-8000-0000000000a2',
     '5c4f2a10-0000-4000-8000-0000000000d1');

INSERT INTO message_threads (id, school_id, child_id, subject, is_closed, created_at) VALUES
    ('5c4f2a10-0000-4000-8000-000000004201', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000d1',
     'Amahle''s nap times', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-3 days')),
    ('5c4f2a10-0000-4000-8000-000000004202', '5c4f2a10-0000-4000-8000-000000000001', NULL,
     'Outing to the farm', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-1 days')),
    ('5c4f2a10-0000-4000-8000-000000004203', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000d4',
     'Letter from the allergist', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-2 days'));

INSERT INTO message_thread_participants (thread_id, user_id) VALUES
    ('5c4f2a10-0000-4000-8000-000000004201', '5c4f2a10-0000-4000-8000-000000004a01'),
    ('5c4f2a10-0000-4000-8000-000000004201', '5c4f2a10-0000-4000-8000-0000000000a2'),
    ('5c4f2a10-0000-4000-8000-000000004202', '5c4f2a10-0000-4000-8000-0000000000a1'),
    ('5c4f2a10-0000-4000-8000-000000004202', '5c4f2a10-0000-4000-8000-000000004a01'),
    ('5c4f2a10-0000-4000-8000-000000004203', '5c4f2a10-0000-4000-8000-000000004a02');

INSERT INTO messages (id, thread_id, sender_id, body, read_at, created_at) VALUES
    ('5c4f2a10-0000-4000-8000-000000004301', '5c4f2a10-0000-4000-8000-000000004201', '5c4f2a10-0000-4000-8000-000000004a01',
     'Hi, Amahle has been sleeping late at home. Could she nap a little shorter?',
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-3 days', '+1 hours'), strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-3 days')),
    ('5c4f2a10-0000-4000-8000-000000004302', '5c4f2a10-0000-4000-8000-000000004201', '5c4f2a10-0000-4000-8000-0000000000a2',
     'Of course, we will wake her after an hour and let you know how it goes.', NULL,
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-3 days', '+2 hours')),
    ('5c4f2a10-0000-4000-8000-000000004303', '5c4f2a10-0000-4000-8000-000000004201', '5c4f2a10-0000-4000-8000-000000004a01',
     'Thank you! She slept much better last night.', NULL, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-1 hours')),
    ('5c4f2a10-0000-4000-8000-000000004304', '5c4f2a10-0000-4000-8000-000000004202', '5c4f2a10-0000-4000-8000-0000000000a1',
     'Next Thursday we visit the farm. Please sign the indemnity form by Monday.', NULL,
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-1 days')),
    ('5c4f2a10-0000-4000-8000-000000004305', '5c4f2a10-0000-4000-8000-000000004202', '5c4f2a10-0000-4000-8000-000000004a01',
     'Signed and in her bag. Should she bring a packed lunch?', NULL,
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-20 hours')),
    ('5c4f2a10-0000-4000-8000-000000004306', '5c4f2a10-0000-4000-8000-000000004203', '5c4f2a10-0000-4000-8000-000000004a02',
     'I have attached the allergist''s letter about the strawberries.', NULL,
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-2 days'));

-- More of the calendar, so that the month view looks lived in: a book week
-- that runs from the last two days of this month into the next, a yearly
-- founders' day stored in an earlier year, a Butterflies birthday this
-- month on the book week's first day, and the Butterflies' registers of
-- three days the week before last.
INSERT INTO calendar_events (id, school_id, title, description, start_date, end_date, event_type, scope, target_class_ids,
                             color, is_yearly, created_by) VALUES
    ('5c4f2a10-0000-4000-8000-000000004005', '5c4f2a10-0000-4000-8000-000000000001', 'Book week',
     'Bring a favourite book from home to share.', date('now', 'localtime', 'start of month', '+1 month', '-2 days'),
     date('now', 'localtime', 'start of month', '+1 month', '+1 day'), 'school_event', 'school_wide', '[]', NULL, 0,
     '5c4f2a10-0000-4000-8000-0000000000a4'),
    ('5c4f2a10-0000-4000-8000-000000004006', '5c4f2a10-0000-4000-8000-000000000001', 'Founders'' Day',
     NULL, date('now', 'localtime', 'start of month', '+7 days', '-2 years'),
     date('now', 'localtime', 'start of month', '+7 days', '-2 years'), 'celebration', 'school_wide', '[]', NULL, 1,
     '5c4f2a10-0000-4000-8000-0000000000a4');

UPDATE children SET date_of_birth = '2022-' || strftime('%m-%d', 'now', 'localtime', 'start of month', '+1 month', '-2 days')
    WHERE id = '5c4f2a10-0000-4000-8000-000000007d02';

INSERT INTO daily_logs (id, child_id, school_id, class_id, log_date, is_present, arrival_mood, breakfast_status,
                        lunch_status)
SELECT '5c4f2a10-0000-4000-8000-0000000079' || d.n || c.n, c.id, '5c4f2a10-0000-4000-8000-000000000001',
       '5c4f2a10-0000-4000-8000-0000000000c1', date('now', 'localtime', 'weekday 1', d.shift),
       CASE WHEN c.n = '5' THEN 0 ELSE 1 END, CASE WHEN c.n = '5' THEN NULL ELSE 'happy' END,
       CASE WHEN c.n = '5' THEN NULL ELSE 'ate_well' END, CASE WHEN c.n = '5' THEN NULL ELSE 'ate_some' END
FROM (SELECT '1' AS n, '-14 days' AS shift UNION ALL SELECT '2', '-13 days' UNION ALL SELECT '3', '-12 days') AS d,
     (SELECT '1' AS n, '5c4f2a10-0000-4000-8000-000000007d03' AS id UNION ALL
      SELECT '2', '5c4f2a10-0000-4000-8000-000000007d04' UNION ALL
      SELECT '3', '5c4f2a10-0000-4000-8000-000000007d05' UNION ALL
      SELECT '4', '5c4f2a10-0000-4000-8000-000000007d06' UNION ALL
      SELECT '5', '5c4f2a10-0000-4000-8000-000000007d08') AS c;

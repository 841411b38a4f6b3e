-- School life at the demo school: a condition in the Butterflies (so each
-- class has children with allergies and conditions), three announcements,
-- an incident of today with a second child involved, and two open supply
-- requests. Times are relative to the moment the demo is seeded.

INSERT INTO child_conditions (child_id, condition_name, description, medication, action_plan) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000d3', 'Eczema', 'Dry patches on the arms', 'Aqueous cream',
     'Apply cream after water play');

INSERT INTO announcements (id, school_id, class_id, title, body, is_urgent, sent_at, created_by, created_by_name, photo_keys, created_at) VALUES
    ('5c4f2a10-0000-4000-8000-000000003001', '5c4f2a10-0000-4000-8000-000000000001', NULL,
     'Water outage on Friday', 'The municipality will switch off the water from 08:00 to 12:00. Please send a full water bottle with your child.',
     1, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-3 hours'), '5c4f2a10-0000-4000-8000-0000000000a1', 'Hanna Venter', NULL,
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-3 hours')),
    ('5c4f2a10-0000-4000-8000-000000003002', '5c4f2a10-0000-4000-8000-000000000001', NULL,
     'Sports day', 'Our sports day is on the field behind the hall. Parents are welcome from 09:00.',
     0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-2 days'), '5c4f2a10-0000-4000-8000-0000000000a1', 'Hanna Venter', '[]',
     strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-2 days')),
    ('5c4f2a10-0000-4000-8000-000000003003', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1',
     'Butterflies art corner', 'Look at the paintings we made this week!',
     0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-5 days'), '5c4f2a10-0000-4000-8000-0000000000a2', 'Thandi Mokoena',
     '["5c4f2a10-0000-4000-8000-0000000006a1"]', strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-5 days'));

INSERT INTO incidents (id, child_id, school_id, class_id, severity, occurred_at, description, body_location, action_taken,
                       first_aid_given, witnessed_by, reported_by) VALUES
    ('5c4f2a10-0000-4000-8000-000000003101', '5c4f2a10-0000-4000-8000-0000000000d2', '5c4f2a10-0000-4000-8000-000000000001',
     '5c4f2a10-0000-4000-8000-0000000000c1', 'minor', strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', 'localtime', 'start of day', '+9 hours', 'utc'),
     'Bumped his head on the climbing frame while playing tag.', 'Head', 'Cold compress for ten minutes; he went back to play.',
     1, 'Thandi Mokoena', '5c4f2a10-0000-4000-8000-0000000000a2');

INSERT INTO incident_children (incident_id, child_id, role, parent_message) VALUES
    ('5c4f2a10-0000-4000-8000-000000003101', '5c4f2a10-0000-4000-8000-0000000000d3', 'involved',
     'Zara was playing tag with Liam when he fell; she was not hurt.');

INSERT INTO supply_requests (school_id, child_id, requested_by, item, custom_item, notes, is_fulfilled, created_at) VALUES
    ('5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000d1', '5c4f2a10-0000-4000-8000-0000000000a2',
     'nappies', NULL, 'Size 4, please.', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-1 days')),
    ('5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000d3', '5c4f2a10-0000-4000-8000-0000000000a2',
     'other', 'Sun hat', NULL, 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-4 hours'));

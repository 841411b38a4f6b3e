-- The demo school: Sunbird Preschool, its owner (super_admin, owner@…), a
-- headmaster, a teacher of the Butterflies, a user without any school role
-- (waiting@…), two classes and their children. The users themselves are
-- created before this file runs.

INSERT INTO schools (id, name, address, phone, email, settings) VALUES
    ('5c4f2a10-0000-4000-8000-000000000001', 'Sunbird Preschool', '14 Protea Road, Rondebosch, Cape Town', '021 685 4410',
     'office@sunbird.demo.kestrin.test',
     '{"modules":{"billing":true,"messages":true,"supply_requests":true,"photos":true},"operating_days":[1,2,3,4,5]}');

INSERT INTO user_profiles (id, full_name, email, preferred_language) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000a1', 'Hanna Venter', 'headmaster@demo.kestrin.test', 'en'),
    ('5c4f2a10-0000-4000-8000-0000000000a2', 'Thandi Mokoena', 'teacher@demo.kestrin.test', 'en'),
    ('5c4f2a10-0000-4000-8000-0000000000a4', 'Lerato Molefe', 'owner@demo.kestrin.test', 'en');

INSERT INTO classes (id, school_id, name, color, age_group, capacity) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000c1', '5c4f2a10-0000-4000-8000-000000000001', 'Butterflies', '#F4A259', '2-3 years', 12),
    ('5c4f2a10-0000-4000-8000-0000000000c2', '5c4f2a10-0000-4000-8000-000000000001', 'Little Lions', '#5B8E7D', '4-5 years', 15);

INSERT INTO user_roles (id, user_id, school_id, role, class_id) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000b1', '5c4f2a10-0000-4000-8000-0000000000a1', '5c4f2a10-0000-4000-8000-000000000001', 'headmaster', NULL),
    ('5c4f2a10-0000-4000-8000-0000000000b2', '5c4f2a10-0000-4000-8000-0000000000a2', '5c4f2a10-0000-4000-8000-000000000001', 'teacher', '5c4f2a10-0000-4000-8000-0000000000c1'),
    ('5c4f2a10-0000-4000-8000-0000000000b4', '5c4f2a10-0000-4000-8000-0000000000a4', '5c4f2a10-0000-4000-8000-000000000001', 'super_admin', NULL);

INSERT INTO class_daily_log_config (class_id, school_id, track_mood, track_meals, track_sleep, track_nappy, track_milk) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000c1', '5c4f2a10-0000-4000-8000-000000000001', 1, 1, 1, 1, 1),
    ('5c4f2a10-0000-4000-8000-0000000000c2', '5c4f2a10-0000-4000-8000-000000000001', 1, 1, 0, 0, 0);

INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth, gender, photo_consent, enrollment_date) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000d1', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Amahle', 'Dlamini', '2023-02-14', 'female', 1, '2024-01-15'),
    ('5c4f2a10-0000-4000-8000-0000000000d2', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Liam', 'O''Brien', '2022-11-03', 'male', 1, '2024-01-15'),
    ('5c4f2a10-0000-4000-8000-0000000000d3', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Zara', 'Naidoo', '2023-06-21', 'female', 0, '2024-07-01'),
    ('5c4f2a10-0000-4000-8000-0000000000d4', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c2', 'Pieter', 'van Wyk', '2021-04-09', 'male', 1, '2023-01-16'),
    ('5c4f2a10-0000-4000-8000-0000000000d5', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c2', 'Naledi', 'Khumalo', '2021-09-30', 'female', 1, '2023-01-16');

INSERT INTO child_allergies (child_id, allergen, severity, reaction_description, action_required) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000d2', 'Peanuts', 'anaphylactic', 'Swelling and hives', 'Give the EpiPen and call the parents'),
    ('5c4f2a10-0000-4000-8000-0000000000d4', 'Strawberries', 'mild', 'Rash around the mouth', NULL);

INSERT INTO child_conditions (child_id, condition_name, description, medication, action_plan) VALUES
    ('5c4f2a10-0000-4000-8000-0000000000d5', 'Asthma', 'Mild, exercise-induced', 'Asthavent inhaler', 'Two puffs, rest, call the parents if it persists');

-- The rest of the Butterflies, so that a morning's register looks like one:
-- twelve children in all, one with a severe egg allergy.
INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth, gender, photo_consent, enrollment_date) VALUES
    ('5c4f2a10-0000-4000-8000-000000007d01', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Bongani', 'Zulu', '2023-01-08', 'male', 1, '2024-01-15'),
    ('5c4f2a10-0000-4000-8000-000000007d02', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Chloé', 'Botha', '2022-12-19', 'female', 1, '2024-01-15'),
    ('5c4f2a10-0000-4000-8000-000000007d03', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Daniel', 'Pretorius', '2023-04-02', 'male', 1, '2024-04-08'),
    ('5c4f2a10-0000-4000-8000-000000007d04', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Emma', 'Fourie', '2022-10-27', 'female', 0, '2024-01-15'),
    ('5c4f2a10-0000-4000-8000-000000007d05', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Karabo', 'Mahlangu', '2023-03-11', 'male', 1, '2024-07-01'),
    ('5c4f2a10-0000-4000-8000-000000007d06', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Lerato', 'Sithole', '2023-08-05', 'female', 1, '2024-07-01'),
    ('5c4f2a10-0000-4000-8000-000000007d07', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Mia', 'Jacobs', '2022-09-16', 'female', 1, '2024-01-15'),
    ('5c4f2a10-0000-4000-8000-000000007d08', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Noah', 'Williams', '2023-05-23', 'male', 1, '2024-07-01'),
    ('5c4f2a10-0000-4000-8000-000000007d09', '5c4f2a10-0000-4000-8000-000000000001', '5c4f2a10-0000-4000-8000-0000000000c1', 'Thabo', 'Nkosi', '2022-08-30', 'male', 1, '2024-01-15');

INSERT INTO child_allergies (child_id, allergen, severity, reaction_description, action_required) VALUES
    ('5c4f2a10-0000-4000-8000-000000007d06', 'Eggs', 'severe', 'Vomiting and hives', 'Antihistamine and call the parents');

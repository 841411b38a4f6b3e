#pragma once

// A real school's size on the stand-in's demo school: 1,000 more children
// in the Butterflies (birthdays spread over three years, so that every month
// has about three a day), five fees charged to each of them (5,000 invoice
// lines), 300 audit entries and a conversation of 2,000 messages, its newest
// the last of them ("Message 2000"). The benchmarks that open screens on a
// large school seed it once, before the app reads anything.

#include "standin_server.h"

#include <QString>

namespace kestrin::bench {

// Its last group ends in letters, so it can't equal a generated id, whose last group is twelve
// decimal digits.
inline const QString kLargeThread = QStringLiteral("5c4f2a10-0000-4000-8000-0000000042ff");
// The script spells out 1000 itself, in the child series and the invoice arithmetic, so a change
// here must be made there too.
inline constexpr int kLargeChildren = 1000;
// Also repeated in the script, as the series limit and in the message ages. A multiple of four
// keeps the last body "Message N" and not a canned sentence.
inline constexpr int kLargeMessages = 2000;

// The generated ids are fixed, so a second call on the same store would insert the same ids again.
inline void seedLargeSchool(standin::StandinServer &server) {
    const QString school = QString::fromLatin1(standin::StandinServer::kDemoSchoolId);
    const QString klass = QString::fromLatin1(standin::StandinServer::kDemoClassId);
    const QString headmaster = QString::fromLatin1(standin::StandinServer::kDemoHeadmasterId);
    server.store().execScript(QStringLiteral(R"(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO children (id, school_id, class_id, first_name, last_name, date_of_birth, gender, photo_consent, enrollment_date)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 500000 + i), '%1', '%2', 'Child ' || i, 'Bench',
       date('2021-01-01', '+' || ((i * 37) % 1095) || ' days'),
       CASE i % 2 WHEN 0 THEN 'female' ELSE 'male' END, 1, '2024-01-15' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
INSERT INTO audit_log (id, school_id, table_name, record_id, action, user_id, user_email, old_data, new_data, created_at)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 600000 + i), '%1', 'children',
       printf('5c4f2a10-0000-4000-8000-%012d', 500000 + (i % 1000) + 1), CASE i % 3 WHEN 0 THEN 'INSERT' WHEN 1 THEN 'UPDATE' ELSE 'DELETE' END,
       '%3', 'headmaster@demo.kestrin.test',
       '{"first_name":"Child","medical_notes":null}', '{"first_name":"Child","medical_notes":"Checked ' || i || '"}',
       strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-' || i || ' minutes') FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5)
INSERT INTO fees (id, school_id, name, due_date, billing_period_start, billing_period_end)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 700000 + i), '%1', 'Bench fee ' || i,
       date('now', 'start of month', (2 - i) || ' months', '+6 days'),
       date('now', 'start of month', (1 - i) || ' months'),
       date('now', 'start of month', (2 - i) || ' months', '-1 days') FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
INSERT INTO fee_assignments (id, fee_id, child_id, base_amount, discount_pct, final_amount, status, created_at)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 710000 + i), printf('5c4f2a10-0000-4000-8000-%012d', 700001 + (i - 1) / 1000),
       printf('5c4f2a10-0000-4000-8000-%012d', 500000 + ((i - 1) % 1000) + 1), 2450 + (i % 7) * 100, 0, 2450 + (i % 7) * 100,
       CASE i % 5 WHEN 0 THEN 'paid' WHEN 1 THEN 'overdue' WHEN 2 THEN 'partial' ELSE 'pending' END,
       strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-' || i || ' minutes') FROM n;
INSERT INTO message_threads (id, school_id, child_id, subject, is_closed, created_at) VALUES
    ('%4', '%1', NULL, 'Bench: a long conversation', 0, strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-60 days'));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO messages (id, thread_id, sender_id, body, read_at, created_at)
SELECT printf('5c4f2a10-0000-4000-8000-%012d', 800000 + i), '%4',
       CASE i % 3 WHEN 0 THEN '%3' ELSE '5c4f2a10-0000-4000-8000-000000004a01' END,
       CASE i % 4 WHEN 1 THEN 'She slept well today and ate all of her lunch. We painted with our hands this morning.'
                  WHEN 2 THEN 'Could you remind us to pack a spare jersey tomorrow? It is getting cold in the mornings and she forgot hers.'
                  ELSE 'Message ' || i END,
       CASE WHEN i % 2 = 0 THEN strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-1 minutes') END,
       strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-' || ((2000 - i) * 40 + 5) || ' minutes') FROM n;
)").arg(school, klass, headmaster, kLargeThread));
}

} // namespace kestrin::bench

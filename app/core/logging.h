#pragma once

// One logging category per area. The category names the area; the lines
// themselves keep their "[Area] …" tag, so a log reads the same with or
// without category names. Switch an area off with QT_LOGGING_RULES, e.g.
// "kestrin.sync.debug=false".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAnnouncements)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcBackend)
Q_DECLARE_LOGGING_CATEGORY(lcBilling)
Q_DECLARE_LOGGING_CATEGORY(lcCalendar)
Q_DECLARE_LOGGING_CATEGORY(lcChildren)
Q_DECLARE_LOGGING_CATEGORY(lcClasses)
Q_DECLARE_LOGGING_CATEGORY(lcConnectivity)
Q_DECLARE_LOGGING_CATEGORY(lcDailyLog)
Q_DECLARE_LOGGING_CATEGORY(lcDashboard)
Q_DECLARE_LOGGING_CATEGORY(lcDatabase)
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
Q_DECLARE_LOGGING_CATEGORY(lcEntityCache)
Q_DECLARE_LOGGING_CATEGORY(lcFamilies)
Q_DECLARE_LOGGING_CATEGORY(lcIncidents)
Q_DECLARE_LOGGING_CATEGORY(lcMessages)
Q_DECLARE_LOGGING_CATEGORY(lcOutbox)
Q_DECLARE_LOGGING_CATEGORY(lcPhotos)
Q_DECLARE_LOGGING_CATEGORY(lcRealtime)
Q_DECLARE_LOGGING_CATEGORY(lcRouter)
Q_DECLARE_LOGGING_CATEGORY(lcSchool)
Q_DECLARE_LOGGING_CATEGORY(lcSecretStore)
Q_DECLARE_LOGGING_CATEGORY(lcStaff)
Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcWeeklyContent)

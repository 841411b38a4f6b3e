#pragma once

#include "data/models/daily_log.h"
#include "state/provider.h"

#include <QDate>
#include <QList>

#include <optional>

namespace kestrin {

// The logs of the class and day that the daily log screen last loaded. Its
// first build gives an empty list; a rebuild (after an invalidation) reads the
// class and day of the last load again, unless the signed-in user changed:
// then it forgets them and gives an empty list.
class ClassDailyLogNotifier : public AsyncNotifier<QList<DailyLog>> {
public:
    QCoro::Task<QList<DailyLog>> build() override;

    // Reads the class's logs of the day through the repository and makes the
    // answer (or its error) the state. Only the latest load's answer is kept.
    QCoro::Task<void> load(QString classId, QDate date);

    const std::optional<QString> &classId() const { return m_classId; }
    const std::optional<QDate> &date() const { return m_date; }

private:
    void forgetUser();

    std::optional<QString> m_classId;
    std::optional<QDate> m_date;
    std::optional<QString> m_userId; // who loaded them (none while the user was still loading)
    quint64 m_request = 0;
};

extern const AsyncNotifierProvider<ClassDailyLogNotifier> classDailyLogNotifierProvider;

} // namespace kestrin

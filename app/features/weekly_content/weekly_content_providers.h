#pragma once

// A class's programme of the week on show in the weekly planner.

#include "data/models/weekly_content.h"
#include "state/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace kestrin {

// The record of the week on show for one class, or none when that week has
// no record. It opens on the week of the clock's now. Only the week on show
// is ever held: an answer for a week that is no longer on show (stepped past
// while it loaded, or saved while the planner moved on) is dropped.
class WeeklyContentNotifier : public AsyncNotifier<std::optional<WeeklyContent>> {
public:
    explicit WeeklyContentNotifier(QString classId) : m_classId(std::move(classId)) {}
    ~WeeklyContentNotifier() override { *m_alive = false; }

    QCoro::Task<std::optional<WeeklyContent>> build() override;

    // Shows the week that holds `date`: loading at once (the previous record
    // is no longer shown), then that week's record or the failure.
    void loadWeek(QDate date);
    // The Monday of the week on show.
    QDate weekOnShow() const { return m_week; }
    const QString &classId() const { return m_classId; }

    // Stores `content` under the week on show, whatever week it names, and
    // answers the stored record; it becomes the state only while its week is
    // still on show. A failure reaches the caller and changes nothing.
    QCoro::Task<WeeklyContent> save(WeeklyContent content);

private:
    QString m_classId;
    QDate m_week; // invalid until the first build
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true); // false once the planner's state is gone
};

extern const Family<AsyncNotifierProvider<WeeklyContentNotifier>, QString> weeklyContentNotifierProvider;

} // namespace kestrin

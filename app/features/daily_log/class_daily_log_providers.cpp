#include "class_daily_log_providers.h"

namespace kestrin {

QCoro::Task<QList<DailyLog>> ClassDailyLogNotifier::build() { co_return QList<DailyLog>{}; }

const AsyncNotifierProvider<ClassDailyLogNotifier> classDailyLogNotifierProvider("classDailyLogNotifierProvider");

} // namespace kestrin

#pragma once

#include "data/models/daily_log.h"
#include "state/provider.h"

#include <QList>

namespace kestrin {

// The logs of the class and day that the daily log screen last loaded; its
// build gives an empty list until the screen loads its class and day again.
class ClassDailyLogNotifier : public AsyncNotifier<QList<DailyLog>> {
public:
    QCoro::Task<QList<DailyLog>> build() override;
};

extern const AsyncNotifierProvider<ClassDailyLogNotifier> classDailyLogNotifierProvider;

} // namespace kestrin

/*
 * Gives the reply a one-shot child timer that marks it and then aborts it, the mark telling a
 * deadline abort from other failures.
 */
#include "support/network_deadline.h"

#include <QNetworkReply>
#include <QTimer>

namespace kestrin {

namespace {
constexpr const char *kPastDeadline = "kestrinPastDeadline";
}

void abortReplyAtDeadline(QNetworkReply *reply, int ms) {
    if (!reply || ms <= 0 || reply->isFinished())
        return;
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        if (reply->isFinished())
            return;
        // Set before abort(), which emits finished() itself, so that handlers of that signal
        // already see the mark.
        reply->setProperty(kPastDeadline, true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(ms);
}

bool replyPastDeadline(const QNetworkReply *reply) {
    return reply && reply->property(kPastDeadline).toBool();
}

} // namespace kestrin

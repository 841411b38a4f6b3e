#pragma once
// An overall deadline for one network reply. QNetworkRequest's transfer
// timeout only notices silence: an answer that keeps trickling in, a byte at
// a time, never trips it. The deadline covers the whole exchange, from
// sending to the last byte, and aborts the reply when it passes.

class QNetworkReply;

namespace kestrin {

// Aborts `reply` when it has not finished within `ms` (nothing when ms <= 0).
void abortReplyAtDeadline(QNetworkReply *reply, int ms);
// Whether `reply` was aborted by its deadline.
bool replyPastDeadline(const QNetworkReply *reply);

} // namespace kestrin

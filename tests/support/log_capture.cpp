/*
 * Captures nest as a linked list from the innermost outwards: each message is added to every
 * living capture, then passed once to the handler that was there before the first. Captures must
 * end in reverse order of their creation.
 */
#include "log_capture.h"

#include <QMutexLocker>

namespace kestrin::testing {

namespace {
LogCapture *g_active = nullptr;
QtMessageHandler g_outerHandler = nullptr;
} // namespace

LogCapture::LogCapture() : m_outer(g_active) {
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    // A nested capture gets handler itself as the previous one; forwarding to that would recurse
    // without end.
    if (!m_outer)
        g_outerHandler = m_previous;
    g_active = this;
}

LogCapture::~LogCapture() {
    g_active = m_outer;
    qInstallMessageHandler(m_previous);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    for (LogCapture *c = g_active; c; c = c->m_outer) {
        QMutexLocker lock(&c->m_mutex);
        c->m_lines << message;
    }
    if (g_outerHandler)
        g_outerHandler(type, context, message);
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList LogCapture::startingWith(const QString &prefix) const {
    QStringList out;
    for (const QString &l : lines())
        if (l.startsWith(prefix))
            out << l;
    return out;
}

void LogCapture::clear() {
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

} // namespace kestrin::testing

#include "app_entry.h"

#include "core/desktop/app_startup.h"
#include "state/async.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlEngine>

using namespace kestrin;

extern "C" int kestrinAppMain(KestrinHostContext *context) {
    if (!context || !context->engine || !context->view || !context->platform) {
        qCritical().noquote() << "Kestrin Staff: the host gave an incomplete context";
        return 1;
    }
    try {
        // Lives as long as the engine that shows it.
        auto *startup = new AppStartup(*context, AppSettings::load(), context->engine);
        whenDone(
            startup->run(), [] {},
            [](std::exception_ptr error) {
                QString message = QStringLiteral("unknown error");
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    message = QString::fromUtf8(e.what());
                } catch (...) {
                }
                qCritical().noquote() << "Kestrin Staff could not start:" << message;
                QCoreApplication::exit(1);
            });
    } catch (const std::exception &e) {
        qCritical().noquote() << "Kestrin Staff could not start:" << e.what();
        return 1;
    }
    return 0;
}

#pragma once

// The demo headmaster's session written where the app keeps it when there is
// no secret service (`<data>/secrets.json`, readable by its owner only), so
// that an app started on that data folder opens signed in.

#include "standin_server.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

namespace kestrin::bench {

inline void writeHeadmasterSession(standin::StandinServer &server, const QString &data) {
    nlohmann::ordered_json secrets = nlohmann::ordered_json::object();
    secrets["sb-127-auth-token"] =
        server.sessionFor(QString::fromLatin1(standin::StandinServer::kDemoHeadmasterId)).dump();
    QFile file(data + "/secrets.json");
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the session");
    file.write(QByteArray::fromStdString(secrets.dump()));
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace kestrin::bench

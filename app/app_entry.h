#pragma once

#include <QtGlobal>

class QQmlApplicationEngine;

// The exported entry the host resolves after loading the App library. It runs
// once, with the host's engine; answers 0 when the app started.
extern "C" Q_DECL_EXPORT int kestrinAppMain(QQmlApplicationEngine *engine);

#pragma once

#include "platform/host_context.h"

#include <QtGlobal>

// The entry the host resolves after loading the App library. Starts the app
// (its start-up goes on in the event loop) and answers 0; a start-up that
// fails later ends the event loop with exit code 1.
extern "C" Q_DECL_EXPORT int kestrinAppMain(KestrinHostContext *context);

// The optional preparation the host calls before the window exists: the
// toolkit, the fonts, and the documents of a first frame without a stored
// session compiled (prepareFirstFrame). Never throws.
extern "C" Q_DECL_EXPORT void kestrinAppPrepare(QQmlEngine *engine);

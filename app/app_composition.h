#pragma once

// The app's composition root: what the core of the app needs of the
// features, handed to it in one place. It runs by itself when the library
// loads, so the app, its host and every test that links the library see the
// same app; calling it again changes nothing.

namespace kestrin {

void composeApp();

} // namespace kestrin

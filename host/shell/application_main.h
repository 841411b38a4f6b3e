#pragma once

namespace kestrin {

// Runs the application: loads the main window's description, builds the
// window and its content, and turns the event loop until the last window
// closes. Answers the process's exit code.
int applicationMain(int argc, char *argv[]);

} // namespace kestrin

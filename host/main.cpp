// Kestrin_Staff: the program the user starts. It holds no logic of the app;
// the window, the engine and the platform plugins are the host's, the rest is
// the App library's.
#include "shell/application_main.h"

#include <cstdlib>

int main(int argc, char *argv[]) {
    std::exit(kestrin::applicationMain(argc, argv));
}

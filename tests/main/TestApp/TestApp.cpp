// Stands in for a running application: "ignore" declines SIGTERM, anything
// else ends on it. Waits for a signal; never exits on its own.
#include <csignal>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "ignore") == 0) std::signal(SIGTERM, SIG_IGN);
    for (;;) ::pause();
}

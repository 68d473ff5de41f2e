// Stands in for the launcher in the process tests: starts each program named
// on the command line with launch_program, says "launched", then stays alive
// (without ever waiting for a child) until its standard input closes.
#include <unistd.h>

#include <cstdio>

#include "pages/home/tile_actions.hpp"

using pages::home::launch_program;

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) launch_program(argv[i]);
    std::printf("launched\n");
    std::fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

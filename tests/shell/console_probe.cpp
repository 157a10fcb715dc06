// A program that prints numbered lines through the console's interposed standard output, the last without
// its newline, and then ends the way its command line says, for the console's tests:
// `console_probe LINES return|exit|exit-thread`. "return" ends the console and returns, "exit" calls
// std::exit right after the last line, "exit-thread" calls it from a thread of its own while main waits.
// On the standard error it says when the lines are printed ("printed").
#include "shell/application/ConsoleOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

namespace {

// Through the C library and the C++ stream in turn, as the program's parts print; a program's last words
// need not end their line.
void printLines(long lines) {
    char line[64];
    for (long i = 0; i < lines; ++i) {
        const int size = std::snprintf(line, sizeof line, "line %07ld of the probe's output\n", i);
        if (i == lines - 1) line[size - 1] = '\0';
        if (i % 2 == 0)
            std::fputs(line, stdout);
        else
            std::cout << line;
    }
    std::fputs("printed\n", stderr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    shell::ConsoleOutput console;
    if (!console.interposed()) return 3;
    const long lines = std::atol(argv[1]);
    const char* end = argv[2];
    if (std::strcmp(end, "exit-thread") == 0) {
        std::thread([lines] {
            printLines(lines);
            std::exit(0);
        }).join();
        return 4; // not reached: the exit ends the process
    }
    printLines(lines);
    if (std::strcmp(end, "exit") == 0) std::exit(0);
    console.end();
    return 0;
}

/*
 * Sends the control sequence and flushes, so buffering cannot delay it.
 */
#include "Console.h"

#include <cstdio>

namespace {
constexpr const char* clearAndHome = "\033[2J\033[H";
}

void clearScreen() {
    std::fputs(clearAndHome, stdout);
    std::fflush(stdout);
}

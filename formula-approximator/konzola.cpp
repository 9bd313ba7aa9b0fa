/*
 * Writes ANSI sequences to the standard output; clrscr flushes, gotoxy leaves its bytes buffered.
 */
#include "konzola.h"

#include <cstdio>

void clrscr() {
    std::fputs("\x1b[2J\x1b[H", stdout);
    std::fflush(stdout);
}

void gotoxy(int stupac, int red) {
    std::printf("\x1b[%d;%dH", red, stupac);
}

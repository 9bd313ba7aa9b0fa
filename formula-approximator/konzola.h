// The text console: clearing the screen and placing the cursor with ANSI sequences.
#pragma once

// Clears the screen and puts the cursor at the top left corner.
void clrscr();

// Puts the cursor at the given column and row, both counted from 1.
void gotoxy(int stupac, int red);

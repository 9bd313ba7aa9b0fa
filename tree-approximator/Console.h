// The console layer: the only place that writes terminal control sequences.
#pragma once

// Clears the screen and puts the cursor at the top left corner.
void clearScreen();

// The routines of the line's screen that its entry points (line_screen.cpp), its refresh
// (screen_refresh.cpp, the one file that writes screen bytes and keeps the record of what
// the terminal shows) and its resizes (screen_resize.cpp) share. Places are reckoned as
// line_screen.h says.
#pragma once

#include <cstddef>

#include "editor/line_screen.h"
#include "editor/screen_picture.h"

// The start of the line of the earlier output that ends at the newline before end; the line
// above an empty prompt, its length in *length (0 for none, or a prompt that is not empty).
const char *StartOfLineBefore(const LineScreen *screen, const char *end);
const char *LineAbovePrompt(const LineScreen *screen, size_t *length);

// What the picture of the prompt and the line's first length bytes is laid out from, the
// cursor after the line's first cursor bytes (at most length), with the line above an empty
// prompt when lineAbove.
PictureText LinePictureText(const LineScreen *screen, size_t length, size_t cursor, bool lineAbove);

// Lays text out at the screen's width in the refresh's own picture (valid until the next
// is laid out there).
const ScreenPicture &LayOutInRefreshCells(const LineScreen *screen, const PictureText &text);

// The row the terminal's cursor is on, and its screen row (from 0) where screenTop is known
// (SIZE_MAX: not known); the screen row a report gives now.
size_t ShownRow(const LineScreen *screen);
size_t CursorScreenRow(const LineScreen *screen);
void SetCursorScreenRow(LineScreen *screen, size_t row);

// The bytes that start a redraw, all sent through the refresh's file: clears from the
// cursor's row, of the whole screen, or from rowsUp rows above the cursor's row (leaving the
// row above wrapped into it when joined, as rows of the input above the screen's top are,
// and else ending its wrap there: a rewrapping terminal would join the lines).
void ClearFromCursorRow(LineScreen *screen);
void ClearWholeScreen(LineScreen *screen);
void ClearFromRowsUp(LineScreen *screen, size_t rowsUp, bool joined);

// Asks the terminal where its cursor is (ESC [ 6 n), first what it is (ESC [ > c) when name.
void AskTerminal(LineScreen *screen, bool name);

// The program has written its earlier output, the prompt last: the record of it, the cursor
// just after the prompt.
void SetShownAfterPrompt(LineScreen *screen);

// The one routine that writes the picture: it compares the picture wanted with the one
// shown and sends the difference, the cursor left in its cell. Where a row it must draw is
// out of reach, it clears the screen and draws from its top (the earlier lines that fit,
// the prompt and the input, or the input's rows that fit). The line's first unchanged
// bytes are as when it was last laid out (0: nothing is told), which spares laying them
// out again.
void RefreshScreen(LineScreen *screen, size_t unchanged = 0);

// The same, where the terminal shows nothing from the start of row on, where its cursor is,
// on screen row screenRow (SIZE_MAX: not known), and the rows above as the picture wanted
// has them, out of reach: from a row of the line above, its rows are drawn as the program's
// own line. Or, for a screen too small for the prompt and the input, the rows of the window
// that fits are drawn from the screen's top row, where the cursor is, and nothing is known
// of the others.
void RefreshFromRow(LineScreen *screen, size_t row, size_t screenRow);
void RefreshWindow(LineScreen *screen, size_t screenRow);

// The same, from a screen cleared, the cursor at its top left corner, with at most
// earlierLinesWanted of the earlier lines above the prompt.
void RefreshClearedScreen(LineScreen *screen, size_t earlierLinesWanted);

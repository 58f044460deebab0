// The routines of the line's screen that its record (line_screen.cpp), its refresh
// (screen_refresh.cpp, the one file that writes screen bytes) and its resizes
// (screen_resize.cpp) share. Places are reckoned as line_screen.h says.
#pragma once

#include <cstddef>

#include "editor/line_screen.h"
#include "editor/screen_picture.h"

// The place after the line's first index bytes; the cursor's place; the rows the input's
// last character and the terminal's cursor stand on; the lowest row of those the input
// needs, the editor's cursor's included.
size_t PlaceAfter(LineScreen *screen, size_t index);
size_t CursorPlace(LineScreen *screen);
size_t LastInputRow(LineScreen *screen);
size_t ShownRow(const LineScreen *screen);
size_t BottomRow(LineScreen *screen);

// The rows of the line above an empty prompt (0 for none), and that line.
size_t RowsAbovePrompt(const LineScreen *screen, const char **above, size_t *length);
size_t RowsAbovePrompt(const LineScreen *screen);

// The start of the line of the earlier output that ends at the newline before end.
const char *StartOfLineBefore(const LineScreen *screen, const char *end);

// Where the text's screen row (counted from its first) starts.
const char *TextRowStart(const LineScreen *screen, const char *text, size_t count, size_t row);

// Whether the prompt and the input fit on the screen; when they do not, the first of the
// input's rows shown.
bool FitsOnScreen(LineScreen *screen);
size_t FirstRowShown(LineScreen *screen);

// The bytes that start a redraw, all sent through the refresh's file: clears from the
// cursor's row, of the whole screen, or from rowsUp rows above the cursor's row (leaving the
// row above wrapped into it when joined, as rows of the input above the screen's top are,
// and else ending its wrap there: a rewrapping terminal would join the lines); the
// program's own line (the line above an empty prompt) written where the cursor is, at a
// row's start, the cursor then at the next row's start.
void ClearFromCursorRow(LineScreen *screen);
void ClearWholeScreen(LineScreen *screen);
void ClearFromRowsUp(LineScreen *screen, size_t rowsUp, bool joined);
void WriteOwnLine(LineScreen *screen, const char *text, size_t length);

// The terminal's cursor's screen row (from 0) where a report told where the rows stand and
// the drawing since kept count of it (SIZE_MAX: not known); the row a report gives now.
size_t CursorScreenRow(const LineScreen *screen);
void SetCursorScreenRow(LineScreen *screen, size_t row);

// Asks the terminal where its cursor is (ESC [ 6 n), first what it is (ESC [ > c) when name.
void AskTerminal(LineScreen *screen, bool name);

// The terminal shows nothing from the start of row on, where its cursor is, and the rows
// above as the picture wanted has them, out of reach: the refresh draws from there. Or, for
// a screen too small for the prompt and the input, the rows from top are shown from the
// screen's top row, where the cursor is, and nothing is known of the others.
void SetShownFromRow(LineScreen *screen, size_t row);
void SetShownWindow(LineScreen *screen, size_t top);

// Lays out the picture of the prompt and the line's first length bytes at the screen's
// width, in cells of the refresh's own (valid until the next picture is laid out).
void LayOutLinePicture(const LineScreen *screen, size_t length, ScreenPicture *picture);

// The one routine that writes the picture: it compares the picture wanted with the one
// shown and sends the difference, the cursor left in its cell. Where a row it must draw is
// out of reach, it clears the screen and draws from its top (the earlier lines that fit,
// the prompt and the input, or the input's rows that fit).
void RefreshScreen(LineScreen *screen);

// The same, from a screen cleared, the cursor at its top left corner, with at most
// earlierLinesWanted of the earlier lines above the prompt.
void RefreshClearedScreen(LineScreen *screen, size_t earlierLinesWanted);

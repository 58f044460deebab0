// The routines of the line's screen that its drawing and its resizes share (line_screen.cpp
// and screen_resize.cpp): the bytes sent, the places of the layout at the screen's width,
// and the drawing of the prompt and the input. Places are reckoned as line_screen.h says.
#pragma once

#include <cstddef>

#include "editor/line_screen.h"

// Screen bytes, sent when the screen's buffer fills or SendScreenBytes is called.
void Put(LineScreen *screen, const char *bytes, size_t count);
void PutText(LineScreen *screen, const char *text);
void PutMovement(LineScreen *screen, size_t count, char final);  // ESC [ count final

// The size to lay out at (0: 80 by 24), the prompt measured again at it.
void SetScreenSize(LineScreen *screen, size_t columns, size_t rows);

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

// Where the text's screen row (counted from its first) starts; the prompt's.
const char *TextRowStart(const LineScreen *screen, const char *text, size_t count, size_t row);
const char *PromptRowStart(const LineScreen *screen, size_t row);

// Whether the prompt and the input fit on the screen; when they do not, the first of the
// input's rows shown.
bool FitsOnScreen(LineScreen *screen);
size_t FirstRowShown(LineScreen *screen);

// Clears from the cursor, at a row's start, to the screen's end.
void ClearFromRowStart(LineScreen *screen);

// Draws the input, the terminal's cursor just after the prompt; or the input's rows from
// top that fit, the cursor at the start of a blank row.
void DrawInputAfterPrompt(LineScreen *screen);
void DrawInputWindow(LineScreen *screen, size_t top);

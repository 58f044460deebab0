// The picture of what the line editor wants the terminal to show: the line above an empty
// prompt, the prompt and the input laid out at a width, cell by cell, and the cursor's cell.
// It is made by one pure function, and every other part of the editor that asks where a
// character stands, how many rows a text takes or whether it fits (the refresh, the
// resize, the earlier lines drawn again) lays out a picture and reads it.
//
// One coordinate system: rows from the first row the editor draws (the line above an empty
// prompt, else the prompt's first row), columns from 0; a place is row * columns + column.
// The drawing rules: a tab in the input as blanks to the next tab stop, a control character
// as ^ and a letter, a byte of no character and a C1 control as U+FFFD, a wide character
// that does not fit in a row's last column on the next row (the last column left blank),
// zero-width marks joined to the character before them and, before any character, not
// drawn. The program's own text (the line above, the prompt) is laid out as the terminal
// moves its cursor over it: a tab to the next tab stop within the row, other control
// characters in no column. The cursor stands on the character after it, or after the last;
// after a line that fills its last row, at the next row's start, never past a row's end.
#pragma once

#include <cstddef>

#include "editor/edited_line.h"

// What the picture is laid out from; the bytes are the caller's.
struct PictureText {
    const char *above;  // the line above an empty prompt (aboveLength 0: none)
    size_t aboveLength;
    const char *prompt;  // the prompt's last line, which the input follows on its row
    size_t promptLength;
    const char *input;  // the input's bytes laid out
    size_t inputLength;
    size_t cursor;  // the input's bytes before the cursor
};

struct PictureCell {
    const char *bytes;  // what the cell shows (nullptr: nothing drawn, a blank)
    size_t length;
    const char *marks;  // the zero-width characters joined to it, drawn after it
    size_t marksLength;
    bool rightHalf;  // the second column of a wide character
};

// Where laying the same text out again may go on from: after the input's last whole
// character. A byte after a whole character never changes how the bytes before it decode
// (their sequences end at the character's first byte, which continues none), and only
// bytes of no character follow it, which join no marks to the cells before.
struct PictureCheckpoint {
    bool kept;
    PictureText text;  // what was laid out
    size_t index;      // the input's bytes laid out by then
    size_t place;      // the place after them
    size_t lastDrawn;  // the last cell drawn (SIZE_MAX: none), which a mark joins
};

struct ScreenPicture {
    size_t columns;
    size_t rows;        // the rows it takes, the cursor's row included
    size_t promptRow;   // the prompt's first row: the rows of the line above
    size_t inputStart;  // the place where the input starts
    size_t inputEnd;    // the place after its last cell
    size_t cursorRow;   // the cursor's cell
    size_t cursorColumn;
    PictureCell *cells;  // rows * columns of them, row by row, when capacity holds them all
    size_t capacity;     // the caller's cells (0: the places alone are laid out)
    bool whole;          // every cell fitted in capacity
    PictureCheckpoint checkpoint;
};

// Lays text out at columns (at least 1) into picture, whose cells and capacity the caller
// set.
void LayOutPicture(const PictureText &text, size_t columns, ScreenPicture *picture);

// The same, where picture was last laid out at columns from text as it is but for its
// input's bytes from unchanged on, and the cursor: where the checkpoint stands before both,
// the layout goes on from there, the cells before it kept.
void LayOutPictureAgain(const PictureText &text, size_t columns, size_t unchanged,
                        ScreenPicture *picture);

// The row of the cell before place: the prompt's first row where place is that row's first
// (the prompt's last row, for the input's start; the input's last row, for its end).
size_t RowBeforePlace(const ScreenPicture &picture, size_t place);

// A small terminal screen model for the line editor's tests and its fuzz target.
#include "tests/screen_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "text/character_width.h"

// Turns the bytes a terminal would get into a grid of cells that tests read back as text.
// FeedScreenModel hands them one by one to TakeByte, which gathers them in pending until a
// character or an escape sequence is whole and passes it to PutCharacter or TakeSequence; those
// move the cursor and keep cells and wrapped in step. The resizing functions build a new grid from
// the old one. StartScreenModel has to run first, with at least one column and row, since the rest
// index cells by row * columns + column.
void StartScreenModel(ScreenModel *screen, size_t columns, size_t rows)
{
    *screen = ScreenModel{columns,
                          rows,
                          std::vector<std::string>(columns * rows, " "),
                          0,
                          0,
                          false,
                          "",
                          std::vector<bool>(rows, false),
                          0,
                          0};
}

void ResizeScreenModel(ScreenModel *screen, size_t columns, size_t rows)
{
    std::vector<std::string> cells(columns * rows, " ");
    for (size_t row = 0; row < rows && row < screen->rows; ++row)
        for (size_t column = 0; column < columns && column < screen->columns; ++column)
            cells[row * columns + column] = screen->cells[row * screen->columns + column];
    screen->cells = cells;
    screen->wrapped.assign(rows, false);
    screen->columns = columns;
    screen->rows = rows;
    // The cursor is pulled back inside the new size. Both sizes must be at least 1, as 0 - 1 in
    // size_t would be a huge index.
    screen->row = screen->row < rows ? screen->row : rows - 1;
    screen->column = screen->column < columns ? screen->column : columns - 1;
    screen->wrapPending = false;
}

// The runs of rows that wrapped, each as its cells (without the blanks wide characters
// left); the cursor's run and its place in it in *cursorLine and *cursorCell.
static std::vector<std::vector<std::string>> LogicalLines(const ScreenModel &screen,
                                                          size_t *cursorLine, size_t *cursorCell)
{
    std::vector<std::vector<std::string>> lines(1);
    for (size_t row = 0; row < screen.rows; ++row) {
        std::vector<std::string> &line = lines.back();
        // Goes one step past the last cell, so that a cursor with a wrap pending is found too: at
        // 10 columns it stands in column 9 but counts as column 10.
        for (size_t column = 0; column <= screen.columns; ++column) {
            size_t cursorColumn = screen.column + (screen.wrapPending ? 1 : 0);
            if (row == screen.row && column == cursorColumn) {
                *cursorLine = lines.size() - 1;
                *cursorCell = line.size();
            }
            const std::string *cell =
                column < screen.columns ? &screen.cells[row * screen.columns + column] : nullptr;
            // An empty cell stays in, as it marks the character before it as wide when the line is
            // laid out again.
            if (cell != nullptr && *cell != "\x01")
                line.push_back(*cell);
        }
        if (screen.wrapped[row])
            continue;
        // Blanks at a line's end are dropped, but not those before the cursor, whose cell has to
        // exist: with the cursor in column 5, five cells are kept.
        size_t keep = lines.size() - 1 == *cursorLine ? *cursorCell : 0;
        while (line.size() > keep && line.back() == " ")
            line.pop_back();
        lines.emplace_back();
    }
    lines.pop_back();
    return lines;
}

void RewrapScreenModel(ScreenModel *screen, size_t columns, size_t rows)
{
    size_t cursorLine = 0, cursorCell = 0;
    auto lines = LogicalLines(*screen, &cursorLine, &cursorCell);
    std::vector<std::vector<std::string>> laidOut;
    std::vector<bool> wrapped;
    size_t cursorRow = 0, cursorColumn = 0;
    bool cursorPending = false;
    for (size_t index = 0; index < lines.size(); ++index) {
        const std::vector<std::string> &line = lines[index];
        laidOut.emplace_back();
        wrapped.push_back(false);
        for (size_t cell = 0; cell <= line.size(); ++cell) {
            bool wide = cell + 1 < line.size() && line[cell + 1].empty();
            // The break is decided at a wide character's left half, and the empty right half
            // follows untested, so the two are not parted. At 5 columns with 4 taken, 4 + 2 > 5
            // starts a new row and fills the last column with "\x01".
            if (cell < line.size() && !line[cell].empty() &&
                laidOut.back().size() + (wide ? 2 : 1) > columns) {
                laidOut.back().resize(columns, "\x01");
                wrapped.back() = true;
                laidOut.emplace_back();
                wrapped.push_back(false);
            }
            // Comes after the break, so that the cursor goes to the new row with its character.
            // The column equals columns when the line's end fills its row; it then becomes the
            // last column with the wrap pending.
            if (index == cursorLine && cell == cursorCell) {
                cursorRow = laidOut.size() - 1;
                cursorColumn = laidOut.back().size();
                cursorPending = cursorColumn == columns;
            }
            if (cell < line.size())
                laidOut.back().push_back(line[cell]);
        }
    }
    // Rows above top are dropped to keep the cursor on its screen row: laid out on row 7 and shown
    // on row 4 before, it gives top 3. At a height of 3, 7 - 3 does not fit and top becomes 5.
    size_t top = cursorRow > screen->row ? cursorRow - screen->row : 0;
    if (cursorRow - top >= rows)
        top = cursorRow - (rows - 1);
    StartScreenModel(screen, columns, rows);
    for (size_t row = 0; row < rows && top + row < laidOut.size(); ++row) {
        for (size_t column = 0; column < laidOut[top + row].size(); ++column)
            screen->cells[row * columns + column] = laidOut[top + row][column];
        screen->wrapped[row] = wrapped[top + row];
    }
    screen->row = cursorRow - top;
    screen->column = cursorPending ? columns - 1 : cursorColumn;
    screen->wrapPending = cursorPending;
}

// One run of cells laid out at a width from a new row on, as RewrapScreenModel lays them out;
// its last row wraps where the run goes on.
static void LayOutRun(const std::vector<std::string> &run, size_t columns, bool goesOn,
                      std::vector<std::vector<std::string>> *laidOut, std::vector<bool> *wrapped)
{
    // Made before the loop, so that an empty run still takes a row and blank rows above the cursor
    // are kept.
    laidOut->emplace_back();
    wrapped->push_back(false);
    for (size_t cell = 0; cell < run.size(); ++cell) {
        bool wide = cell + 1 < run.size() && run[cell + 1].empty();
        if (!run[cell].empty() && laidOut->back().size() + (wide ? 2 : 1) > columns) {
            laidOut->back().resize(columns, "\x01");
            wrapped->back() = true;
            laidOut->emplace_back();
            wrapped->push_back(false);
        }
        laidOut->back().push_back(run[cell]);
    }
    wrapped->back() = goesOn;
}

void RewrapAboveCursorScreenModel(ScreenModel *screen, size_t columns, size_t rows)
{
    std::vector<std::vector<std::string>> laidOut;
    std::vector<bool> wrapped;
    std::vector<std::string> run;
    for (size_t row = 0; row < screen->row; ++row) {
        for (size_t column = 0; column < screen->columns; ++column)
            if (screen->cells[row * screen->columns + column] != "\x01")
                run.push_back(screen->cells[row * screen->columns + column]);
        bool goesOn = screen->wrapped[row];
        if (goesOn && row + 1 < screen->row)
            continue;
        // A run that goes on into the cursor's row keeps its end blanks, as its text continues
        // there.
        while (!goesOn && !run.empty() && run.back() == " ")
            run.pop_back();
        LayOutRun(run, columns, goesOn, &laidOut, &wrapped);
        run.clear();
    }
    // One row is left for the cursor's: with 8 rows laid out and a height of 6, above is 5 and the
    // copy starts at laidOut[3].
    size_t above = laidOut.size() < rows ? laidOut.size() : rows - 1;
    ScreenModel old = *screen;
    StartScreenModel(screen, columns, rows);
    for (size_t row = 0; row < above; ++row) {
        const std::vector<std::string> &cells = laidOut[laidOut.size() - above + row];
        for (size_t column = 0; column < cells.size(); ++column)
            screen->cells[row * columns + column] = cells[column];
        screen->wrapped[row] = wrapped[laidOut.size() - above + row];
    }
    // The old cursor row lands on row above. Adding before subtracting keeps the unsigned index
    // from passing below zero.
    for (size_t row = above; row < rows && old.row + row - above < old.rows; ++row) {
        size_t from = (old.row + row - above) * old.columns;
        for (size_t column = 0; column < columns && column < old.columns; ++column)
            screen->cells[row * columns + column] = old.cells[from + column];
        if (columns < old.columns && old.cells[from + columns].empty())
            screen->cells[row * columns + columns - 1] = " ";  // a wide character's left half
        screen->wrapped[row] = old.wrapped[old.row + row - above];
    }
    screen->row = above;
    screen->column = old.column < columns ? old.column : columns - 1;
    screen->savedRow = old.savedRow < rows ? old.savedRow : rows - 1;
    screen->savedColumn = old.savedColumn < columns ? old.savedColumn : columns - 1;
}

static void LineFeed(ScreenModel *screen)
{
    if (screen->row + 1 < screen->rows) {
        ++screen->row;
        return;
    }
    // On the last row the screen scrolls instead, and the flags shift with the cells so that each
    // stays with its row.
    screen->cells.erase(screen->cells.begin(), screen->cells.begin() + screen->columns);
    screen->cells.resize(screen->columns * screen->rows, " ");
    screen->wrapped.erase(screen->wrapped.begin());
    screen->wrapped.push_back(false);
}

// Clears cells from to to; a row cleared to its end wraps no more.
static void Clear(ScreenModel *screen, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        screen->cells[i] = " ";
    // A flag goes when the range holds the row's last cell: at 10 columns, 15 to 30 ends rows 1
    // and 2, while 10 to 14 ends none.
    for (size_t row = from / screen->columns; row < screen->rows; ++row)
        if (to >= (row + 1) * screen->columns && from < (row + 1) * screen->columns)
            screen->wrapped[row] = false;
}

static void PutCharacter(ScreenModel *screen, const std::string &bytes, size_t width)
{
    size_t here = screen->row * screen->columns + screen->column;
    if (width == 0) {  // joins the character before it
        // With a wrap pending the cursor still stands on the last character written, otherwise
        // just past it. At the screen's first cell the mark goes into that cell.
        size_t before = screen->wrapPending || here == 0 ? here : here - 1;
        // Steps from a right half to the character itself; bytes added to the empty cell would
        // make it look like a character of its own.
        while (before > 0 && screen->cells[before].empty())
            --before;
        screen->cells[before] += bytes;
        return;
    }
    if (width > screen->columns)
        width = screen->columns;
    if (screen->wrapPending || screen->column + width > screen->columns) {
        size_t rowEnd = (screen->row + 1) * screen->columns;
        // With no wrap pending, a wide character has met the last column: at 5 columns and column
        // 4, 4 + 2 > 5. That column is marked as a filler, so a rewrap leaves it out.
        for (size_t left = here; !screen->wrapPending && left < rowEnd; ++left)
            screen->cells[left] = "\x01";
        // Set before LineFeed, which on the last row moves this row and its flag up.
        screen->wrapped[screen->row] = true;
        screen->column = 0;
        screen->wrapPending = false;
        LineFeed(screen);
        here = screen->row * screen->columns;
    }
    screen->cells[here] = bytes;
    if (width == 2)
        screen->cells[here + 1] = "";
    screen->column += width;
    // The cursor stays inside the row: the fifth letter at 5 columns leaves it in column 4 with
    // the wrap pending, and a sixth moves to the next row before it is drawn.
    if (screen->column == screen->columns) {
        screen->column = screen->columns - 1;
        screen->wrapPending = true;
    }
}

// ESC [ count M: the cursor's row and those below it up to count go, the rows below move
// up, and blank rows come in at the bottom.
static void DeleteRows(ScreenModel *screen, size_t count)
{
    size_t columns = screen->columns, left = screen->rows - screen->row;
    size_t deleted = count < left ? count : left;
    auto cells = screen->cells.begin() + static_cast<std::ptrdiff_t>(screen->row * columns);
    // The deleted rows rotate to the bottom, where Clear blanks them and drops their flags. With 6
    // rows, the cursor on row 2 and a count of 9, deleted is 4.
    std::rotate(cells, cells + static_cast<std::ptrdiff_t>(deleted * columns), screen->cells.end());
    auto wrapped = screen->wrapped.begin() + static_cast<std::ptrdiff_t>(screen->row);
    std::rotate(wrapped, wrapped + static_cast<std::ptrdiff_t>(deleted), screen->wrapped.end());
    Clear(screen, (screen->rows - deleted) * columns, screen->cells.size());
    screen->column = 0;
}

static void TakeSequence(ScreenModel *screen, const std::string &sequence)
{
    char final = sequence.back();
    // The digits start after ESC and the bracket: ESC [ 12 A has 5 bytes and gives 12, ESC [ A has
    // 3 and gives 0.
    size_t count = sequence.size() > 3 ? strtoul(sequence.c_str() + 2, nullptr, 10) : 0;
    size_t moves = count > 0 ? count : 1;
    size_t here = screen->row * screen->columns + screen->column;
    screen->wrapPending = false;
    if (final == 'A')
        screen->row = screen->row > moves ? screen->row - moves : 0;
    else if (final == 'B')  // stops at the last row: no scrolling
        screen->row = screen->row + moves < screen->rows ? screen->row + moves : screen->rows - 1;
    else if (final == 'C')
        screen->column =
            screen->column + moves < screen->columns ? screen->column + moves : screen->columns - 1;
    else if (final == 'H')
        screen->row = screen->column = 0;
    // As tmux: a clear from a row's first column to its end (ESC [ J or ESC [ K there), or
    // one to a row's last column from its start (ESC [ 1 K there), ends the line above.
    bool endsLineAbove =
        screen->row > 0 && (final == 'J' || final == 'K') &&
        (count == 1 ? screen->column == screen->columns - 1 : count == 0 && screen->column == 0);
    if (endsLineAbove)
        screen->wrapped[screen->row - 1] = false;
    if (final == 'J')
        Clear(screen, count == 2 ? 0 : here, screen->cells.size());
    else if (final == 'K' && count == 1)
        Clear(screen, screen->row * screen->columns, here + 1);
    else if (final == 'K')
        Clear(screen, here, (screen->row + 1) * screen->columns);
    else if (final == 'M')
        DeleteRows(screen, moves);
}

static void TakeByte(ScreenModel *screen, char byte)
{
    std::string &pending = screen->pending;
    if (pending == "\x1b" && byte != '[') {  // ESC 7 and ESC 8 save the cursor and put it back
        pending.clear();
        if (byte == '7') {
            screen->savedRow = screen->row;
            screen->savedColumn = screen->column;
        } else if (byte == '8') {
            screen->row = screen->savedRow;
            screen->column = screen->savedColumn;
            screen->wrapPending = false;
        }
        return;
    }
    if (!pending.empty() && pending[0] == '\x1b') {
        pending += byte;
        // The bracket itself lies between 0x40 and 0x7e, so a final byte counts from the third
        // byte on.
        if (pending.size() > 2 && byte >= 0x40 && byte <= 0x7e) {
            TakeSequence(screen, pending);
            pending.clear();
        }
        return;
    }
    if (byte == '\x1b' || byte == '\r' || byte == '\n' || byte == '\b') {
        pending.clear();
        if (byte == '\x1b')
            pending = byte;
        else if (byte == '\r')
            screen->column = 0;
        else if (byte == '\n')
            LineFeed(screen);
        else if (screen->column > 0)
            --screen->column;
        // After a full row this keeps the next character from wrapping: a carriage return leads
        // back to the start of the same row, and a line feed leaves the row without the wrapped
        // flag.
        screen->wrapPending = false;
        return;
    }
    pending += byte;
    char32_t codePoint = 0;
    // Tried after each byte: of e6 97 a5 the first two wait in pending, and the third makes the
    // character whole.
    if (DecodeUtf8Character(pending.data(), pending.size(), &codePoint) > 0) {
        PutCharacter(screen, pending, ColumnsOfCharacter(codePoint));
        pending.clear();
    } else if (!IsUnfinishedUtf8Character(pending.data(), pending.size())) {
        pending.clear();
        PutCharacter(screen, "\xEF\xBF\xBD", 1);
    }
}

void FeedScreenModel(ScreenModel *screen, const std::string &bytes)
{
    // What is unfinished at the end waits in pending, so a sequence or character may be split
    // between calls.
    for (char byte : bytes)
        TakeByte(screen, byte);
}

std::string ScreenModelRow(const ScreenModel &screen, size_t row)
{
    std::string text;
    for (size_t column = 0; column < screen.columns; ++column) {
        const std::string &cell = screen.cells[row * screen.columns + column];
        // An empty right half adds nothing, as its character was added with the left half.
        text += cell == "\x01" ? " " : cell;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string ScreenModelText(const ScreenModel &screen)
{
    std::string text;
    for (size_t row = 0; row < screen.rows; ++row)
        text += ScreenModelRow(screen, row) + "\n";
    // Stops at one newline: "a\n\n\n" becomes "a\n". A blank screen comes down to a single
    // newline, which the return turns into no text.
    while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
        text.pop_back();
    return text == "\n" ? "" : text;
}

CursorReportExchange *StartedReports()
{
    // Calls share this one object, so a pointer from an earlier call sees its exchange started
    // afresh.
    static CursorReportExchange reports;
    StartCursorReportExchange(&reports);
    return &reports;
}

// The picture of the screen as a table: the line above an empty prompt, the prompt, the
// input, the cursor and the width in; the rows (cell by cell, a blank row's end left out)
// and the cursor's cell out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/screen_picture.h"
#include "tests/test_support.h"

namespace {

// Checks how LayOutPicture places a prompt and its input in rows of cells, and that
// LayOutPictureAgain, told how much of the input is unchanged, arrives at the same cells. The
// table test goes through LayOut, which lends the cells, and ShownRows, which turns the picture
// into strings. The last test carries one picture through several steps and compares it with a
// fresh one through CellsShown. Cells point to their bytes instead of holding them, so the text
// has to live until the picture has been read.
const std::string Sun = "\xe6\x97\xa5", Acute = "\xcc\x81", Replacement = "\xef\xbf\xbd";

// Holds copied strings, which stay valid once LayOut's cells are gone. Rows and columns count from
// 0.
struct Laid {
    std::vector<std::string> rows;
    size_t promptRow, cursorRow, cursorColumn;
};

// The rows of a picture laid out, cell by cell, a blank row's end left out.
Laid ShownRows(const ScreenPicture &picture)
{
    Laid laid{{}, picture.promptRow, picture.cursorRow, picture.cursorColumn};
    size_t columns = picture.columns;
    for (size_t row = 0; row < picture.rows; ++row) {
        std::string shown;
        for (size_t column = 0; column < columns; ++column) {
            const PictureCell &cell = picture.cells[row * columns + column];
            // Of the cells without bytes, a right half adds nothing, since its left half gave the
            // whole character, and a blank adds a space, so that what follows keeps its column.
            if (cell.bytes != nullptr)
                shown.append(cell.bytes, cell.length).append(cell.marks, cell.marksLength);
            else if (!cell.rightHalf)
                shown += ' ';
        }
        // Typed spaces at the end go along with undrawn cells, so a row "? " comes out as "?".
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
        laid.rows.push_back(shown);
    }
    return laid;
}

Laid LayOut(const std::string &above, const std::string &prompt, const std::string &input,
            size_t cursor, size_t columns)
{
    std::vector<PictureCell> cells(4096);
    ScreenPicture picture{};
    picture.cells = cells.data();
    picture.capacity = cells.size();
    PictureText text{above.data(), above.size(), prompt.data(), prompt.size(),
                     input.data(), input.size(), cursor};
    LayOutPicture(text, columns, &picture);
    // Checked before the rows are read, since otherwise the cells may lack part of the picture.
    EXPECT_TRUE(picture.whole);
    return ShownRows(picture);
}

std::string RowsShown(const Laid &laid)
{
    std::string shown;
    // The bar ends each row, so that an empty last row still counts: "? abcd|efghij||" has one bar
    // more than the same text without that row.
    for (const std::string &row : laid.rows)
        shown += ShowInvisible(row) + "|";
    return shown;
}

TEST(ScreenPicture, TheLineIsLaidOutCellByCellWithTheCursorsCell)
{
    // The expected places come from counting columns. With the prompt "? " and the input "a\tb",
    // the a is in column 2, the tab runs from column 3 to the stop at 8, b takes column 8 and the
    // cursor stands in 9.
    const struct {
        const char *what;
        std::string above, prompt, input;
        // Counted in bytes: 4 in "abcd" and a wide character is the place before that character,
        // which at 5 columns has gone to row 1, column 0.
        size_t cursor;  // SIZE_MAX: at the end
        size_t columns;
        // An empty string at the end is the row the cursor goes to when the text fills the one
        // before: "? abcdefghij" takes 12 columns, two full rows at width 6.
        std::vector<std::string> rows;
        // The line above takes rows when the prompt is empty: "Type it." at width 5 fills rows 0
        // and 1, so the prompt row is 2. In the first case the prompt is "? ", that line is not
        // drawn, and the prompt row is 0.
        size_t promptRow, cursorRow, cursorColumn;
    } cases[] = {
        {"a prompt and a few letters", "Type it.", "? ", "abc", SIZE_MAX, 10, {"? abc"}, 0, 0, 5},
        {"the cursor on a letter", "", "? ", "abc", 1, 10, {"? abc"}, 0, 0, 3},
        {"wrapped at the width", "", "? ", "abcdefgh", SIZE_MAX, 6, {"? abcd", "efgh"}, 0, 1, 4},
        {"a line that fills its last row: the cursor on the next row's start",
         "",
         "? ",
         "abcdefghij",
         SIZE_MAX,
         6,
         {"? abcd", "efghij", ""},
         0,
         2,
         0},
        {"a tab as blanks to the next tab stop, counted with the prompt",
         "",
         "? ",
         "a\tb",
         SIZE_MAX,
         20,
         {"? a     b"},
         0,
         0,
         9},
        {"a tab at a row's end goes on on the next row",
         "",
         "",
         "12345678\tx",
         SIZE_MAX,
         10,
         {"12345678", "      x"},
         0,
         1,
         7},
        {"a control character as ^ and a letter, DEL as ^?",
         "",
         "",
         std::string("a\x07\x00\x7f", 4),
         SIZE_MAX,
         20,
         {"a^G^@^?"},
         0,
         0,
         7},
        {"the caret in the last column, its letter on the next row",
         "",
         "? ",
         "a\x01",
         SIZE_MAX,
         4,
         {"? a^", "A"},
         0,
         1,
         1},
        {"a byte of no character and a C1 control as U+FFFD",
         "",
         "",
         "a\xff\xc2\x9b"
         "b",
         SIZE_MAX,
         20,
         {"a" + Replacement + Replacement + "b"},
         0,
         0,
         4},
        {"a wide character takes two columns",
         "",
         "",
         Sun + "a",
         SIZE_MAX,
         10,
         {Sun + "a"},
         0,
         0,
         3},
        {"a wide character that does not fit in the last column goes to the next row",
         "",
         "",
         "abcd" + Sun,
         SIZE_MAX,
         5,
         {"abcd", Sun},
         0,
         1,
         2},
        {"the cursor before it stands on it, on the next row",
         "",
         "",
         "abcd" + Sun,
         4,
         5,
         {"abcd", Sun},
         0,
         1,
         0},
        {"one column: a wide character in one",
         "",
         "",
         Sun + "a",
         SIZE_MAX,
         1,
         {Sun, "a", ""},
         0,
         2,
         0},
        {"a mark joins the letter before it",
         "",
         "",
         "e" + Acute + "x",
         SIZE_MAX,
         10,
         {"e" + Acute + "x"},
         0,
         0,
         2},
        {"a mark before any letter is not drawn",
         "",
         "? ",
         Acute + "a",
         SIZE_MAX,
         10,
         {"? a"},
         0,
         0,
         3},
        {"the line above an empty prompt stands above it, wrapped",
         "Type it.",
         "",
         "ab",
         SIZE_MAX,
         5,
         {"Type", "it.", "ab"},
         2,
         2,
         2},
        {"an empty line above stands on a row of its own",
         "",
         "",
         "ab",
         SIZE_MAX,
         5,
         {"ab"},
         0,
         0,
         2},
        {"a prompt that fills its row: the input starts on the next",
         "",
         "12345",
         "",
         SIZE_MAX,
         5,
         {"12345", ""},
         0,
         1,
         0},
        {"a tab in the prompt stops at the row's last column",
         "",
         "a\t",
         "b",
         SIZE_MAX,
         6,
         {"a    b", ""},
         0,
         1,
         0},
        {"the prompt's tabs go to the next stop each",
         "",
         "a\tb\t",
         "c",
         SIZE_MAX,
         20,
         {"a       b       c"},
         0,
         0,
         17},
        {"a line above that fills its row exactly: the prompt on the next",
         "Type",
         "",
         "ab",
         SIZE_MAX,
         4,
         {"Type", "ab"},
         1,
         1,
         2},
        {"a line that fills its row, the cursor inside it: one row",
         "",
         "",
         "abcdef",
         0,
         6,
         {"abcdef"},
         0,
         0,
         0},
        {"the prompt's marks and wide characters as the input's",
         "",
         Sun + "e" + Acute + ": ",
         "x",
         SIZE_MAX,
         3,
         {Sun + "e" + Acute, ": x", ""},
         0,
         2,
         0},
    };
    for (const auto &c : cases) {
        size_t cursor = c.cursor == SIZE_MAX ? c.input.size() : c.cursor;
        Laid laid = LayOut(c.above, c.prompt, c.input, cursor, c.columns);
        // The zeros are placeholders: RowsShown reads the rows alone, and the places have their
        // own checks below.
        EXPECT_EQ(RowsShown(laid), RowsShown(Laid{c.rows, 0, 0, 0})) << c.what;
        EXPECT_EQ(laid.promptRow, c.promptRow) << c.what;
        EXPECT_EQ(laid.cursorRow, c.cursorRow) << c.what;
        EXPECT_EQ(laid.cursorColumn, c.cursorColumn) << c.what;
    }
}

// A caller with too few cells still learns the places, and that the cells are not whole.
TEST(ScreenPicture, TooFewCellsStillGiveThePlaces)
{
    // Left with null cells and a capacity of 0, so that there is no room for a single cell.
    ScreenPicture picture{};
    std::string input(30, 'x');
    PictureText text{"", 0, "? ", 2, input.data(), input.size(), input.size()};
    LayOutPicture(text, 10, &picture);
    EXPECT_FALSE(picture.whole);
    // The prompt's 2 columns and the 30 letters make 32, at width 10 three full rows and 2 columns
    // of a fourth. Hence 4 rows, the input from 2 to 32, and the cursor in row 3, column 2.
    EXPECT_EQ(picture.rows, 4u);
    EXPECT_EQ(picture.inputStart, 2u);
    EXPECT_EQ(picture.inputEnd, 32u);
    EXPECT_EQ(picture.cursorRow, 3u);
    EXPECT_EQ(picture.cursorColumn, 2u);
}

// Every cell of a picture's rows, one by one: its bytes and marks, > for a right half.
std::string CellsShown(const ScreenPicture &picture)
{
    std::string shown;
    // Unlike ShownRows this keeps the blanks at a row's end, so a cell left over from an earlier
    // layout shows up in the comparison.
    for (size_t place = 0; place < picture.rows * picture.columns; ++place) {
        const PictureCell &cell = picture.cells[place];
        shown += "[";
        if (cell.bytes != nullptr)
            shown += ShowInvisible(std::string(cell.bytes, cell.length) +
                                   std::string(cell.marks, cell.marksLength));
        // A blank comes out as [], and a wide character as its bytes in brackets followed by [>].
        shown += cell.rightHalf ? ">]" : "]";
    }
    return shown;
}

// A picture laid out again after each change, in the same cells and from the same bytes but
// for the change, is the picture laid out afresh: the cells it kept from before the change,
// the units that a later byte finishes or joins, and the cells after the new end.
TEST(ScreenPicture, LaidOutAgainAfterAChangeItIsThePictureLaidOutAfresh)
{
    struct Step {
        std::string input;
        // Counts equal bytes at the start, not cells that may be kept. When a5 follows e6 97 the
        // first 10 bytes are unchanged, yet the character begun at byte 8 is now whole and has to
        // be laid out again. A case's first step has 0.
        size_t unchanged;  // its bytes as in the step before
        size_t cursor;     // SIZE_MAX: at the end
        size_t columns = 5;
    };
    const struct {
        const char *what;
        std::vector<Step> steps;
    } cases[] = {
        {"letters typed at the end", {{"All", 0, SIZE_MAX}, {"All s", 3, SIZE_MAX}}},
        {"a byte that finishes the character its bytes before began",
         {{"abcdefgh\xe6\x97", 0, SIZE_MAX}, {"abcdefgh" + Sun, 10, SIZE_MAX}}},
        {"a mark typed after the last letter, and another",
         {{"abcdefgh", 0, SIZE_MAX},
          {"abcdefgh" + Acute, 8, SIZE_MAX},
          {"abcdefgh" + Acute + Acute, 10, SIZE_MAX}}},
        {"a letter inserted in the middle, the cursor after it",
         {{"abcdefghijkl", 0, SIZE_MAX}, {"abcdefXghijkl", 6, 7}}},
        {"the last two characters swapped, a wide one and a letter, the cursor after them",
         {{"abcdefghij" + Sun + "k", 0, SIZE_MAX}, {"abcdefghijk" + Sun, 10, SIZE_MAX}}},
        {"the cursor moved back before the last letter",
         {{"abcdefghijkl", 0, SIZE_MAX}, {"abcdefghijkl", 12, 2}}},
        {"rubbed out to fewer rows, then typed on past the rows laid out before",
         {{std::string(20, 'x'), 0, SIZE_MAX},
          {"abcdefgh", 0, SIZE_MAX},
          {"abcdefghij", 8, SIZE_MAX},
          {"abcdefghijklmn", 10, SIZE_MAX}}},
        {"a wide character moved past a row's last column, then a letter",
         {{"abc" + Sun + Sun + "xyzw", 0, SIZE_MAX, 4},
          {"abc" + Sun + Sun + "xyzwv", 13, SIZE_MAX, 4}}},
        {"another width: laid out afresh",
         {{"abcdefghijkl", 0, SIZE_MAX}, {"abcdefghijklm", 12, SIZE_MAX, 7}}},
    };
    for (const auto &c : cases) {
        // Lives through the steps of a case, as does the picture, so that a later step starts from
        // the cells the one before left.
        std::vector<PictureCell> cells(4096);
        ScreenPicture picture{};
        picture.cells = cells.data();
        picture.capacity = cells.size();
        // One buffer for the steps of a case, because kept cells may still point to bytes of the
        // step before, which must stay at the same address. A step's input has to fit in 64 bytes:
        // copy stops there, while the text is given the full size.
        char input[64] = {};
        for (size_t step = 0; step < c.steps.size(); ++step) {
            const Step &s = c.steps[step];
            // Bytes of a longer step before stay behind the new end, as when 20 letters are cut to
            // 8; the size in text keeps them out.
            s.input.copy(input, sizeof input);
            size_t cursor = s.cursor == SIZE_MAX ? s.input.size() : s.cursor;
            PictureText text{"", 0, "? ", 2, input, s.input.size(), cursor};
            // In the case that rubs out, the first step's 22 columns fill row 3 with x, the second
            // ends above it, and the last step's 16 columns reach it again; none of the old x may
            // show there.
            LayOutPictureAgain(text, s.columns, s.unchanged, &picture);
            std::vector<PictureCell> freshCells(4096);
            ScreenPicture afresh{};
            afresh.cells = freshCells.data();
            afresh.capacity = freshCells.size();
            LayOutPicture(text, s.columns, &afresh);
            std::string what = std::string(c.what) + ", step " + std::to_string(step + 1);
            EXPECT_EQ(CellsShown(picture), CellsShown(afresh)) << what;
            // Cells can agree while the places differ, as when the cursor alone moves, so the
            // places are compared as well.
            EXPECT_EQ(picture.rows, afresh.rows) << what;
            EXPECT_EQ(picture.inputEnd, afresh.inputEnd) << what;
            EXPECT_EQ(picture.cursorRow, afresh.cursorRow) << what;
            EXPECT_EQ(picture.cursorColumn, afresh.cursorColumn) << what;
        }
    }
}

}  // namespace

// The picture of the screen as a table: the line above an empty prompt, the prompt, the
// input, the cursor and the width in; the rows (cell by cell, a blank row's end left out)
// and the cursor's cell out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/screen_picture.h"
#include "tests/test_support.h"

namespace {

const std::string Sun = "\xe6\x97\xa5", Acute = "\xcc\x81", Replacement = "\xef\xbf\xbd";

struct Laid {
    std::vector<std::string> rows;
    size_t promptRow, cursorRow, cursorColumn;
};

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
    EXPECT_TRUE(picture.whole);
    Laid laid{{}, picture.promptRow, picture.cursorRow, picture.cursorColumn};
    for (size_t row = 0; row < picture.rows; ++row) {
        std::string shown;
        for (size_t column = 0; column < columns; ++column) {
            const PictureCell &cell = cells[row * columns + column];
            if (cell.bytes != nullptr)
                shown.append(cell.bytes, cell.length).append(cell.marks, cell.marksLength);
            else if (!cell.rightHalf)
                shown += ' ';
        }
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
        laid.rows.push_back(shown);
    }
    return laid;
}

TEST(ScreenPicture, TheLineIsLaidOutCellByCellWithTheCursorsCell)
{
    const struct {
        const char *what;
        std::string above, prompt, input;
        size_t cursor;  // SIZE_MAX: at the end
        size_t columns;
        std::vector<std::string> rows;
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
        std::string expected, shown;
        for (const std::string &row : c.rows)
            expected += ShowInvisible(row) + "|";
        for (const std::string &row : laid.rows)
            shown += ShowInvisible(row) + "|";
        EXPECT_EQ(shown, expected) << c.what;
        EXPECT_EQ(laid.promptRow, c.promptRow) << c.what;
        EXPECT_EQ(laid.cursorRow, c.cursorRow) << c.what;
        EXPECT_EQ(laid.cursorColumn, c.cursorColumn) << c.what;
    }
}

// A caller with too few cells still learns the places, and that the cells are not whole.
TEST(ScreenPicture, TooFewCellsStillGiveThePlaces)
{
    ScreenPicture picture{};
    std::string input(30, 'x');
    PictureText text{"", 0, "? ", 2, input.data(), input.size(), input.size()};
    LayOutPicture(text, 10, &picture);
    EXPECT_FALSE(picture.whole);
    EXPECT_EQ(picture.rows, 4u);
    EXPECT_EQ(picture.inputStart, 2u);
    EXPECT_EQ(picture.inputEnd, 32u);
    EXPECT_EQ(picture.cursorRow, 3u);
    EXPECT_EQ(picture.cursorColumn, 2u);
}

}  // namespace

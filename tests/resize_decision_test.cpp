// The resize decision as a table: what was drawn, the layout at the new size and the
// terminal's report, against where the drawing starts again. Rows are counted from the
// first row drawn (the line above an empty prompt where it is drawn, else the prompt's),
// in what was drawn, in the layout (the line above in it) and in the decision alike;
// columns from 0, the report's from 1.
#include <gtest/gtest.h>

#include "editor/resize_decision.h"

namespace {

// The leading false marks the report as missing. The zeros are no position, since reported columns
// start at 1.
const ReportedCursor NoReport = {false, 0, 0};

// Takes the position as a terminal gives it: column 5 of the layout is written as 6 here.
ReportedCursor ReportAt(size_t row, size_t column)
{
    return {true, row, column};
}

TEST(ResizeDecision, ThePromptStartsWhereTheTerminalsKindPutsIt)
{
    // "? " and 26 letters, the cursor three from the end: at 20 columns, row 1 column 5.
    // What was drawn holds the narrowest width since, the new one included.
    auto Typed = [](size_t columns) { return UnresolvedResize{1, 0, 5, columns, 23}; };
    auto TypedAt = [](size_t columns, size_t rows) {
        return ResizeLayout{columns, rows, 25, false, 0, (28 - 1) / columns + 1};
    };
    // "Type it." above an empty prompt, then 44 letters typed at 80 columns, the cursor
    // after them; and the same drawn at 44 columns, the cursor on the blank that ended the
    // wrap, at the next row's start. The prompt's first row is row 1.
    auto Exact = [](size_t columns) { return UnresolvedResize{1, 1, 44, columns, 44}; };
    const UnresolvedResize ExactDrawn = {2, 1, 0, 44, 44};
    auto ExactAt = [](size_t columns) {
        return ResizeLayout{columns, 24, columns + 44, true, 1, 1 + 44 / columns + 1};
    };
    // A line above an empty prompt of 54 characters, and 5 typed under it at 80 columns:
    // at 40 columns the line above takes two rows, and the prompt's first row is row 2.
    // Where the line above was left as the terminal laid it out, the prompt's row is the
    // first drawn.
    const UnresolvedResize Short = {1, 1, 5, 40, 5};
    const UnresolvedResize ShortLeftAbove = {0, 0, 5, 30, 5};
    const ResizeLayout ShortAt40 = {40, 24, 2 * 40 + 5, true, 2, 3};
    const struct {
        const char *what;
        UnresolvedResize drawn;
        ResizeLayout layout;
        ReportedCursor report;
        ResizeKind known;
        ResizeDecision expected;
    } cases[] = {
        {"narrower, the cursor on its character: rewrapped",
         Typed(13),
         TypedAt(13, 6),
         ReportAt(5, 13),
         ResizeKindUnknown,
         {TerminalRewraps, 1, false, 0, false}},
        {"narrower, the cursor kept in its column: cut",
         Typed(13),
         TypedAt(13, 6),
         ReportAt(5, 6),
         ResizeKindUnknown,
         {TerminalCutsRows, 1, false, 0, false}},
        {"half the width, the column the same either way, no name: the fewer rows up",
         Typed(10),
         TypedAt(10, 6),
         ReportAt(5, 6),
         ResizeKindUnknown,
         {ResizeKindUnknown, 1, false, 0, false}},
        {"the same, the terminal known to cut",
         Typed(10),
         TypedAt(10, 6),
         ReportAt(5, 6),
         TerminalCutsRows,
         {TerminalCutsRows, 1, false, 0, false}},
        {"a column neither kind gives, the prompt's first row the same",
         Typed(13),
         TypedAt(13, 6),
         ReportAt(5, 2),
         ResizeKindUnknown,
         {ResizeKindUnknown, 1, false, 0, false}},
        {"the prompt's first row the same either way: the line above left as it stands",
         Short,
         ShortAt40,
         ReportAt(5, 6),
         ResizeKindUnknown,
         {ResizeKindUnknown, 0, false, 0, true}},
        {"the same at a terminal known to cut: the line above drawn again from its cut row",
         Short,
         ShortAt40,
         ReportAt(5, 6),
         TerminalCutsRows,
         {TerminalCutsRows, 1, false, 0, false}},
        {"the line above left before, at a terminal that cuts: left again",
         ShortLeftAbove,
         ShortAt40,
         ReportAt(5, 6),
         TerminalCutsRows,
         {TerminalCutsRows, 0, false, 0, true}},
        {"44 letters at 44 columns: a rewrapping terminal keeps the wrap pending",
         Exact(44),
         ExactAt(44),
         ReportAt(3, 44),
         ResizeKindUnknown,
         {ResizeKindUnknown, 0, false, 0, true}},
        {"at 22 columns, the last column, which either kind gives: the fewer rows up",
         Exact(22),
         ExactAt(22),
         ReportAt(4, 22),
         ResizeKindUnknown,
         {ResizeKindUnknown, 1, false, 0, false}},
        {"at 22 columns, reported past the last column, as tmux does: rewrapped",
         Exact(22),
         ExactAt(22),
         ReportAt(4, 23),
         ResizeKindUnknown,
         {TerminalRewraps, 2, false, 0, false}},
        {"at 22 columns, reported on the next row's start: rewrapped",
         Exact(22),
         ExactAt(22),
         ReportAt(4, 1),
         ResizeKindUnknown,
         {TerminalRewraps, 3, false, 0, false}},
        {"at 11 columns",
         Exact(11),
         ExactAt(11),
         ReportAt(6, 11),
         ResizeKindUnknown,
         {ResizeKindUnknown, 1, false, 0, false}},
        {"drawn at 44 columns, then wider: rewrapped",
         ExactDrawn,
         ExactAt(80),
         ReportAt(2, 45),
         ResizeKindUnknown,
         {TerminalRewraps, 1, false, 0, false}},
        {"drawn at 44 columns, then wider: cut",
         ExactDrawn,
         ExactAt(80),
         ReportAt(3, 1),
         ResizeKindUnknown,
         {TerminalCutsRows, 2, false, 0, false}},
        {"\"? \" and two letters drawn at 2 columns, then one: the cursor on the blank",
         {2, 0, 0, 1, 2},
         {1, 24, 4, true, 0, 5},
         ReportAt(10, 1),
         ResizeKindUnknown,
         {ResizeKindUnknown, 2, false, 0, false}},
        {"taller than the screen: its rows that fit, from the screen's top",
         Typed(10),
         TypedAt(10, 2),
         ReportAt(2, 6),
         TerminalCutsRows,
         {TerminalCutsRows, 1, true, 0, false}},
        {"the screen's top reached first: the new layout's row there drawn",
         Typed(13),
         TypedAt(13, 6),
         ReportAt(1, 13),
         ResizeKindUnknown,
         {TerminalRewraps, 0, false, 1, false}},
        {"one column: the line above left as the terminal laid it out",
         {1, 1, 2, 1, 2},
         {1, 6, 8 + 2, true, 8, 8 + 2},
         ReportAt(6, 1),
         ResizeKindUnknown,
         {ResizeKindUnknown, 0, false, 0, true}},
        {"two columns, the line above drawn again with the input",
         {1, 1, 3, 2, 3},
         {2, 24, 4 * 2 + 3, false, 4, 4 + 2},
         ReportAt(10, 2),
         ResizeKindUnknown,
         {ResizeKindUnknown, 1, false, 0, false}},
        {"drawn at one column and one row, then 80 by 24, reported on row 13 in column 1: no "
         "terminal that cuts puts the cursor below the fewest rows it had (tmux brought rows "
         "back from its history)",
         {4, 0, 0, 1, 2, 1},
         {80, 24, 4, true, 0, 1},
         ReportAt(13, 1),
         ResizeKindUnknown,
         {ResizeKindUnknown, 0, false, 0, false}},
        {"the same reported on the first row: a terminal that cuts, learned",
         {4, 0, 0, 1, 2, 1},
         {80, 24, 4, true, 0, 1},
         ReportAt(1, 1),
         ResizeKindUnknown,
         {TerminalCutsRows, 0, false, 0, false}},
        {"the row drawn on known, and the report on it: cut",
         {1, 0, 5, 13, 23, 24, 4},
         TypedAt(13, 6),
         ReportAt(5, 6),
         ResizeKindUnknown,
         {TerminalCutsRows, 1, false, 0, false}},
        {"the column a cut gives, the row one below the row drawn on (konsole cuts the cursor's "
         "row and rewraps those above it): learned, the row above laid out again in two",
         {1, 0, 5, 13, 23, 24, 4},
         TypedAt(13, 6),
         ReportAt(6, 6),
         ResizeKindUnknown,
         {TerminalRewrapsAbove, 2, false, 0, false}},
        {"a line above and 90 letters drawn at 80 columns, then 39: the column a cut gives, three "
         "rows below the row drawn on (the line above and the input's first row laid out again "
         "in five): a terminal that rewraps the rows above the cursor's",
         {2, 1, 10, 39, 90, 24, 10},
         {39, 24, 2 * 39 + 90, true, 2, 2 + 3},
         ReportAt(14, 11),
         ResizeKindUnknown,
         {TerminalRewrapsAbove, 5, false, 0, false}},
        {"such a terminal known, and the report on the screen's last row, where a cut leaves it "
         "too: the rows above the cursor's laid out again",
         {1, 0, 5, 13, 23, 24, 23},
         TypedAt(13, 24),
         ReportAt(24, 6),
         TerminalRewrapsAbove,
         {TerminalRewrapsAbove, 2, false, 0, false}},
        {"such a terminal known, and the report in the column a rewrap gives alone: rewrapped",
         Typed(13),
         TypedAt(13, 6),
         ReportAt(5, 13),
         TerminalRewrapsAbove,
         {TerminalRewraps, 1, false, 0, false}},
        {"konsole widened again, the kind learned as cut: not where a cut puts the row, where a "
         "rewrap puts the column",
         {3, 1, 5, 40, 85, 24, 10},
         {80, 24, 80 + 85, false, 1, 1 + 2},
         ReportAt(10, 6),
         TerminalCutsRows,
         {TerminalRewraps, 2, false, 0, false}},
        {"no report, and the two kinds as many rows up: as rewrapped, the line above drawn again",
         {2, 0, 5, 40, 5},
         {40, 24, 2 * 40 + 5, true, 2, 2 + 1},
         NoReport,
         ResizeKindUnknown,
         {ResizeKindUnknown, 2, false, 0, false}},
        {"no report: by the kind learned before",
         Typed(10),
         TypedAt(10, 6),
         NoReport,
         TerminalRewraps,
         {TerminalRewraps, 2, false, 0, false}},
        {"no report and no kind learned: the fewer rows up",
         Typed(10),
         TypedAt(10, 6),
         NoReport,
         ResizeKindUnknown,
         {ResizeKindUnknown, 1, false, 0, false}},
    };
    for (const auto &c : cases) {
        ResizeDecision decision =
            DecideResize(c.drawn, c.layout, c.report, c.known, ResizeKindUnknown);
        EXPECT_EQ(decision.kind, c.expected.kind) << c.what;
        EXPECT_EQ(decision.rowsUp, c.expected.rowsUp) << c.what;
        EXPECT_EQ(decision.fills, c.expected.fills) << c.what;
        EXPECT_EQ(decision.lineAboveLeft, c.expected.lineAboveLeft) << c.what;
        if (!c.expected.fills) {
            EXPECT_EQ(decision.firstRow, c.expected.firstRow) << c.what;
        }
    }
    // At half the width, the column the same either way, what the terminal's answer to what
    // it is tells decides where the resizes showed nothing.
    const struct {
        const char *what;
        ResizeKind known, named;
        size_t rowsUp;
    } named[] = {
        {"no name, or one both kinds give: the fewer rows up", ResizeKindUnknown, ResizeKindUnknown,
         1},
        {"named as one that cuts (xterm)", ResizeKindUnknown, TerminalCutsRows, 1},
        {"named as one that rewraps (tmux)", ResizeKindUnknown, TerminalRewraps, 2},
        {"known to rewrap, named as one that cuts: what resizes showed", TerminalRewraps,
         TerminalCutsRows, 2},
    };
    for (const auto &c : named) {
        ResizeDecision decision =
            DecideResize(Typed(10), TypedAt(10, 6), ReportAt(5, 6), c.known, c.named);
        EXPECT_EQ(decision.kind, c.known) << c.what;
        EXPECT_EQ(decision.rowsUp, c.rowsUp) << c.what;
        EXPECT_EQ(decision.firstRow, 0u) << c.what;
    }
}

}  // namespace

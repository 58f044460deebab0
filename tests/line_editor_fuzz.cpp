// A fuzz target for the line editor. The input's first bytes choose the terminal's size,
// the line's capacity and the prompt; the rest are keys, with pauses and resizes among
// them. After every key: the cursor between characters and within the line, the line and
// the cursor those of a plain model of the keys, and the screen (a screen model fed the
// editor's bytes) showing the prompt and the line with the cursor in its place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/line_editor.h"
#include "tests/editor_feeding.h"
#include "tests/screen_model.h"
#include "text/character_width.h"

namespace {

/* The plain model: the same actions on a string, by their definitions ------------------ */

// UTF-8 by its definition: the bit patterns, no overlong form, no surrogate, U+10FFFF at most.
size_t ValidLength(const std::string &text, size_t at, char32_t *codePoint)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    size_t length = byte(0) < 0x80             ? 1
                    : (byte(0) & 0xE0) == 0xC0 ? 2
                    : (byte(0) & 0xF0) == 0xE0 ? 3
                    : (byte(0) & 0xF8) == 0xF0 ? 4
                                               : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    char32_t value = length == 1 ? byte(0) : byte(0) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (byte(i) & 0x3F);
    }
    static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

bool IsC1Control(char32_t codePoint)
{
    return codePoint >= 0x80 && codePoint <= 0x9f;
}

bool IsZeroWidth(const std::string &text, size_t at)
{
    char32_t codePoint = 0;
    return ValidLength(text, at, &codePoint) > 0 && codePoint >= 0x80 && !IsC1Control(codePoint) &&
           ColumnsOfCharacter(codePoint) == 0;
}

size_t UnitLength(const std::string &text, size_t at)
{
    char32_t codePoint = 0;
    size_t length = ValidLength(text, at, &codePoint);
    return length > 0 ? length : 1;
}

// Where characters start, counted from the line's start, and the line's end.
std::vector<size_t> Boundaries(const std::string &text)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size(); at += UnitLength(text, at))
        if (at == 0 || !IsZeroWidth(text, at))
            starts.push_back(at);
    starts.push_back(text.size());
    return starts;
}

bool IsBoundary(const std::string &text, size_t index)
{
    for (size_t start : Boundaries(text))
        if (start == index)
            return true;
    return false;
}

size_t BoundaryBefore(const std::string &text, size_t index)
{
    size_t found = 0;
    for (size_t start : Boundaries(text))
        if (start < index)
            found = start;
    return found;
}

size_t BoundaryAfter(const std::string &text, size_t index)
{
    for (size_t start : Boundaries(text))
        if (start > index)
            return start;
    return text.size();
}

size_t BoundaryAtOrAfter(const std::string &text, size_t index)
{
    for (size_t start : Boundaries(text))
        if (start >= index)
            return start;
    return text.size();
}

bool IsWordStart(const std::string &text, size_t at)
{
    auto byte = static_cast<unsigned char>(text[at]);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
           (byte >= 'A' && byte <= 'Z');
}

enum ModelState { ModelPlain, ModelEscape, ModelSequence, ModelLinuxFunctionKey, ModelAlt };
enum ModelResult { ModelMore, ModelLineEnded, ModelInputEnded };

struct Model {
    std::string line;
    size_t cursor;
    size_t capacity;
    ModelState state;
    char introducer;
    std::string parameters;
    int altLeft;
};

void Remove(Model *model, size_t from, size_t to)
{
    model->line.erase(from, to - from);
    model->cursor = BoundaryAtOrAfter(model->line, from);
}

void Insert(Model *model, unsigned char key)
{
    if (model->line.size() >= model->capacity)
        return;
    model->line.insert(model->cursor, 1, static_cast<char>(key));
    model->cursor = BoundaryAtOrAfter(model->line, model->cursor + 1);
}

enum ModelAction { Left, Right, Home, End, WordLeft, WordRight, Delete, DeleteWord, Nothing };

void Act(Model *model, ModelAction action)
{
    std::string &line = model->line;
    size_t &cursor = model->cursor;
    if (action == Left && cursor > 0)
        cursor = BoundaryBefore(line, cursor);
    else if (action == Right && cursor < line.size())
        cursor = BoundaryAfter(line, cursor);
    else if (action == Home)
        cursor = 0;
    else if (action == End)
        cursor = line.size();
    else if (action == Delete && cursor < line.size())
        Remove(model, cursor, BoundaryAfter(line, cursor));
    else if (action == DeleteWord) {
        size_t end = cursor;
        Act(model, WordLeft);
        Remove(model, cursor, end);
    } else if (action == WordLeft) {
        while (cursor > 0 && !IsWordStart(line, BoundaryBefore(line, cursor)))
            cursor = BoundaryBefore(line, cursor);
        while (cursor > 0 && IsWordStart(line, BoundaryBefore(line, cursor)))
            cursor = BoundaryBefore(line, cursor);
    } else if (action == WordRight) {
        while (cursor < line.size() && !IsWordStart(line, cursor))
            cursor = BoundaryAfter(line, cursor);
        while (cursor < line.size() && IsWordStart(line, cursor))
            cursor = BoundaryAfter(line, cursor);
    }
}

// A parameter's value, or -1 for one that is not a number below 1000.
long ParameterValue(const std::string &field)
{
    if (field.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    size_t digits = field.find_first_not_of('0');
    if (digits == std::string::npos)
        return 0;
    return field.size() - digits > 3 ? -1 : strtol(field.c_str() + digits, nullptr, 10);
}

ModelAction SequenceAction(const Model *model, char final)
{
    std::vector<long> values;
    if (!model->parameters.empty()) {
        size_t start = 0;
        for (;;) {
            size_t semicolon = model->parameters.find(';', start);
            values.push_back(ParameterValue(model->parameters.substr(start, semicolon - start)));
            if (semicolon == std::string::npos)
                break;
            start = semicolon + 1;
        }
    }
    for (long value : values)
        if (value < 0)
            return Nothing;
    if (values.size() > 2)
        return Nothing;
    long key = values.empty() ? 0 : values[0];
    long modifier = values.size() == 2 ? values[1] : 1;
    if ((final == '^' || final == '@' || final == '$') && values.size() < 2) {
        modifier = final == '^' ? 5 : final == '@' ? 6 : 2;
        final = '~';
    }
    if (final != '~' && values.size() == 1 && key > 1) {
        modifier = key;
        key = 1;
    }
    if (final != '~' && key == 0)
        key = 1;
    bool word = modifier >= 2 && ((modifier - 1) & 6) != 0;
    if (final == '~' && model->introducer == '[')
        return key == 1 || key == 7   ? Home
               : key == 4 || key == 8 ? End
               : key == 3             ? Delete
                                      : Nothing;
    if (key != 1)
        return Nothing;
    if (final == 'C')
        return word ? WordRight : Right;
    if (final == 'D')
        return word ? WordLeft : Left;
    if (model->introducer == '[' && (final == 'c' || final == 'd'))  // rxvt's Shift arrows
        return final == 'c' ? Right : Left;
    if (final == 'H')
        return Home;
    if (final == 'F')
        return End;
    if (model->introducer == 'O' && (final == 'c' || final == 'd'))
        return final == 'c' ? WordRight : WordLeft;
    return Nothing;
}

ModelResult TakePlainKey(Model *model, unsigned char key)
{
    std::string &line = model->line;
    size_t &cursor = model->cursor;
    switch (key) {
    case 0x1b:
        model->state = ModelEscape;
        break;
    case '\r':
    case '\n':
        return ModelLineEnded;
    case 0x04:
        if (line.empty())
            return ModelInputEnded;
        Act(model, Delete);
        break;
    case 0x01:
        Act(model, Home);
        break;
    case 0x05:
        Act(model, End);
        break;
    case 0x02:
        Act(model, Left);
        break;
    case 0x06:
        Act(model, Right);
        break;
    case 0x08:
    case 0x7f:
        if (cursor > 0)
            Remove(model, BoundaryBefore(line, cursor), cursor);
        break;
    case 0x0b:
        Remove(model, cursor, line.size());
        break;
    case 0x15:
        Remove(model, 0, cursor);
        break;
    case 0x17: {
        size_t start = cursor;
        while (start > 0 && (line[start - 1] == ' ' || line[start - 1] == '\t'))
            --start;
        while (start > 0 && line[start - 1] != ' ' && line[start - 1] != '\t')
            --start;
        Remove(model, start, cursor);
        break;
    }
    case 0x0c:
    case 0x0f:
    case 0x12:
    case 0x16:
        break;
    default:
        Insert(model, key);
    }
    return ModelMore;
}

ModelResult TakeModelKey(Model *model, unsigned char key)
{
    bool control = key < 0x20 || key == 0x7f;
    if (model->state == ModelEscape) {
        model->state = ModelPlain;
        if (key == 0x1b)
            return TakePlainKey(model, key);
        if (key == 0x7f || key == 0x08)
            Act(model, DeleteWord);
        if (control)
            return ModelMore;  // Alt with a control key
        if (key == '[' || key == 'O') {
            model->state = ModelSequence;
            model->introducer = static_cast<char>(key);
            model->parameters.clear();
        } else if (key >= 0x80) {
            model->altLeft = key >= 0xF0 ? 3 : key >= 0xE0 ? 2 : key >= 0xC2 ? 1 : 0;
            model->state = model->altLeft > 0 ? ModelAlt : ModelPlain;
        } else if (key == 'b' || key == 'B' || key == 'f' || key == 'F') {
            Act(model, key == 'b' || key == 'B' ? WordLeft : WordRight);
        }
        return ModelMore;
    }
    if (model->state == ModelAlt) {
        model->state = ModelPlain;
        if ((key & 0xC0) != 0x80)
            return TakePlainKey(model, key);
        model->state = --model->altLeft > 0 ? ModelAlt : ModelPlain;
        return ModelMore;
    }
    if (model->state == ModelLinuxFunctionKey) {
        model->state = ModelPlain;
        return key >= 0x20 && key <= 0x7e ? ModelMore : TakePlainKey(model, key);
    }
    if (model->state == ModelSequence) {
        if (key == '[' && model->introducer == '[' && model->parameters.empty()) {
            model->state = ModelLinuxFunctionKey;
            return ModelMore;
        }
        bool digitsOnly = !model->parameters.empty() &&
                          model->parameters.find_first_not_of("0123456789") == std::string::npos;
        bool rxvtFinal = key == '$' && model->introducer == '[' && digitsOnly;
        if (key >= 0x20 && key < 0x40 && !rxvtFinal) {
            model->parameters += static_cast<char>(key);
            return ModelMore;
        }
        model->state = ModelPlain;
        if ((key < 0x40 || key > 0x7e) && !rxvtFinal)
            return TakePlainKey(model, key);
        if (model->parameters.size() <= 40)
            Act(model, SequenceAction(model, static_cast<char>(key)));
        return ModelMore;
    }
    return TakePlainKey(model, key);
}

/* The screen expected: the prompt and the line drawn by their rules, cell by cell ------ */

struct Drawn {
    std::vector<std::string> cells;  // from the start of the prompt's first row
    size_t cursorPlace;
    size_t inputStart;
};

void SetCell(std::vector<std::string> *cells, size_t place, const std::string &text)
{
    if (cells->size() <= place)
        cells->resize(place + 1, " ");
    (*cells)[place] = text;
}

// Draws the unit of text at at from place; returns the place after it.
size_t DrawUnit(std::vector<std::string> *cells, size_t place, const std::string &text, size_t at,
                size_t columns, bool input)
{
    auto byte = static_cast<unsigned char>(text[at]);
    char32_t codePoint = 0;
    size_t length = ValidLength(text, at, &codePoint);
    if (input && byte == '\t') {
        for (size_t blanks = 8 - place % columns % 8; blanks > 0; --blanks)
            SetCell(cells, place++, " ");
        return place;
    }
    if (input && (byte < 0x20 || byte == 0x7f)) {
        SetCell(cells, place++, "^");
        SetCell(cells, place++, std::string(1, static_cast<char>(byte ^ 0x40)));
        return place;
    }
    if (length == 0 || (input && IsC1Control(codePoint))) {
        SetCell(cells, place, "\xEF\xBF\xBD");
        return place + 1;
    }
    size_t width = ColumnsOfCharacter(codePoint);
    if (width == 0) {
        size_t before = place > 0 ? place - 1 : 0;
        while (before > 0 && before < cells->size() && (*cells)[before].empty())
            --before;
        if (before < cells->size())
            (*cells)[before] += text.substr(at, length);
        return place;
    }
    if (width == 2 && columns == 1)
        width = 1;
    if (width == 2 && place % columns == columns - 1)
        SetCell(cells, place++, " ");
    SetCell(cells, place, text.substr(at, length));
    if (width == 2)
        SetCell(cells, place + 1, "");
    return place + width;
}

Drawn DrawExpected(const std::string &prompt, const std::string &line, size_t cursor,
                   size_t columns)
{
    Drawn drawn{{}, 0, 0};
    size_t place = 0;
    for (size_t at = 0; at < prompt.size(); at += UnitLength(prompt, at))
        place = DrawUnit(&drawn.cells, place, prompt, at, columns, false);
    drawn.inputStart = place;
    drawn.cursorPlace = SIZE_MAX;
    size_t leadingMarks = 0;  // zero-width characters before any other are not drawn
    while (leadingMarks < line.size() && IsZeroWidth(line, leadingMarks))
        leadingMarks += UnitLength(line, leadingMarks);
    for (size_t at = leadingMarks; at < line.size(); at += UnitLength(line, at)) {
        char32_t codePoint = 0;
        size_t length = ValidLength(line, at, &codePoint);
        bool wide = length > 0 && line[at] != '\t' && !IsC1Control(codePoint) &&
                    ColumnsOfCharacter(codePoint) == 2 && columns > 1 &&
                    place % columns == columns - 1;
        if (at == cursor)
            drawn.cursorPlace = wide ? place + 1 : place;
        place = DrawUnit(&drawn.cells, place, line, at, columns, true);
    }
    if (drawn.cursorPlace == SIZE_MAX)
        drawn.cursorPlace =
            cursor < leadingMarks && cursor < line.size() ? drawn.inputStart : place;
    return drawn;
}

std::string Mismatch;  // what the last failed screen check found

// The screen shows the prompt's last row and the line from the cursor's row on and up,
// and nothing after the line.
bool ShowsTheLine(const ScreenModel &screen, const LineEditor &editor, const std::string &prompt)
{
    std::string line(editor.line.bytes, editor.screen.laidOutLength);
    size_t cursor = editor.line.cursor < editor.screen.laidOutLength ? editor.line.cursor
                                                                     : editor.screen.laidOutLength;
    size_t columns = screen.columns;
    Drawn drawn = DrawExpected(prompt, line, cursor, columns);
    size_t shownPlace = screen.row * columns + screen.column + (screen.wrapPending ? 1 : 0);
    Mismatch = "the cursor's column: expected place " + std::to_string(drawn.cursorPlace);
    if (shownPlace % columns != drawn.cursorPlace % columns)
        return false;
    long firstRow = (static_cast<long>(shownPlace) - static_cast<long>(drawn.cursorPlace)) /
                    static_cast<long>(columns);
    size_t inputRow = drawn.inputStart > 0 ? (drawn.inputStart - 1) / columns : 0;
    for (size_t row = 0; row < screen.rows; ++row) {
        long drawnRow = static_cast<long>(row) - firstRow;
        if (drawnRow < static_cast<long>(inputRow))
            continue;
        for (size_t column = 0; column < columns; ++column) {
            size_t place = static_cast<size_t>(drawnRow) * columns + column;
            std::string expected = place < drawn.cells.size() ? drawn.cells[place] : " ";
            std::string cell = screen.cells[row * columns + column];
            if ((cell == "\x01" ? " " : cell) != expected) {
                Mismatch = "row " + std::to_string(row) + " column " + std::to_string(column) +
                           ": expected [" + expected + "]";
                return false;
            }
        }
    }
    return true;
}

/* The target ------------------------------------------------------------------------- */

const char *const Prompts[] = {
    "",
    "? ",
    "Lecture 5, verse 12 of 25 (type it):",
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e: ",
    "Quote it exactly, every comma and every capital letter:",
};

std::string Sent;

// LINE_EDITOR_FUZZ_TRACE set: each key and the screen bytes it sent, on standard error.
const bool Tracing = getenv("LINE_EDITOR_FUZZ_TRACE") != nullptr;

std::string ShowBytes(const std::string &bytes)
{
    std::string shown;
    for (char byte : bytes) {
        char escaped[8];
        auto value = static_cast<unsigned char>(byte);
        snprintf(escaped, sizeof escaped, value < 0x20 || value >= 0x7f ? "\\x%02x" : "%c", value);
        shown += escaped;
    }
    return shown;
}

void KeepSent(const char *bytes, size_t count)
{
    Sent.append(bytes, count);
}

// On a failure, what the check saw, for whoever replays the input.
void Require(bool condition, const char *what, const ScreenModel &screen, const Model &model,
             const LineEditor &editor)
{
    if (condition)
        return;
    fprintf(stderr, "failed: %s (%s)\nline %zu bytes, cursor %zu; the model's %zu, cursor %zu\n",
            what, Mismatch.c_str(), editor.line.length, editor.line.cursor, model.line.size(),
            model.cursor);
    fprintf(stderr, "screen %zux%zu, cursor at row %zu column %zu%s:\n", screen.columns,
            screen.rows, screen.row, screen.column, screen.wrapPending ? " (wrap pending)" : "");
    for (size_t row = 0; row < screen.rows; ++row)
        fprintf(stderr, "|%s|\n", ScreenModelRow(screen, row).c_str());
    fprintf(stderr, "line: %s\n",
            ShowBytes(std::string(editor.line.bytes, editor.line.length)).c_str());
    abort();
}

// How the terminal answers the question about its cursor after a resize.
// In pieces: the first half at once, the rest stalled until the pause.
enum Answering { AnswersAtOnce, AnswersAtThePause, NeverAnswers, AnswersInPieces };

// A fuzz run: the editor, the screen model it draws on, the plain model of the keys, and the
// keys typed while a report was awaited, which the editor holds and the model takes once
// they are let go on.
struct FuzzRun {
    LineEditor editor;
    ScreenModel screen;
    Model model;
    std::string held;
    std::string lateReports;  // answers not yet sent, in order
    const char *prompt;
};

// Sends the screen model what the editor sent, then checks the line and the screen, unless
// the editor still waits for a report (nothing is drawn or changed then).
void CheckRun(FuzzRun *run, unsigned char key)
{
    SendLineEditorScreen(&run->editor);
    if (Tracing)
        fprintf(stderr, "key %02x: cursor %zu of %zu, screen bytes %s\n", key,
                run->editor.line.cursor, run->editor.line.length, ShowBytes(Sent).c_str());
    FeedScreenModel(&run->screen, Sent);
    Sent.clear();
    if (run->editor.reports->state == ReportAwaited)
        return;
    const LineEditor &editor = run->editor;
    std::string edited(editor.line.bytes, editor.line.length);
    Require(editor.line.cursor <= editor.line.length && editor.line.length <= editor.line.capacity,
            "cursor <= length <= capacity", run->screen, run->model, editor);
    Require(IsBoundary(edited, editor.line.cursor), "the cursor between characters", run->screen,
            run->model, editor);
    Require(edited == run->model.line && editor.line.cursor == run->model.cursor,
            "the model's line", run->screen, run->model, editor);
    Require(ShowsTheLine(run->screen, editor, run->prompt), "the screen shows the line",
            run->screen, run->model, editor);
    Require(!run->screen.wrapPending, "no wrap left pending", run->screen, run->model, editor);
}

// The keys held, once the editor lets them go on, taken by the model up to one that ends the
// line or the input; the editor's result for them must be the model's.
bool TakeHeldKeys(FuzzRun *run, EditorKeyResult result)
{
    if (run->editor.reports->state == ReportAwaited || run->held.empty())
        return result == EditorWantsMore;
    ModelResult expected = ModelMore;
    for (size_t i = 0; i < run->held.size() && expected == ModelMore; ++i)
        expected = TakeModelKey(&run->model, static_cast<unsigned char>(run->held[i]));
    run->held.clear();
    Require(static_cast<int>(result) == static_cast<int>(expected), "the held keys' result",
            run->screen, run->model, run->editor);
    return result == EditorWantsMore;
}

// A typed key: false once it (or a key it let go on) ended the line or the input.
bool TypeKey(FuzzRun *run, unsigned char key)
{
    const CursorReportExchange *reports = run->editor.reports;
    bool awaited = reports->state == ReportAwaited;
    if (awaited && (key == 'R' || key == 'c' || key == 't'))
        return true;  // a key that ended an answer's bytes would be taken for the answer
    if (reports->answerLength > 0)
        return true;  // nor one that goes on with the half of an answer that came
    EditorKeyResult result = EditLineWithTerminalByte(&run->editor, key);
    if (awaited) {
        run->held += static_cast<char>(key);
        return TakeHeldKeys(run, result);
    }
    ModelResult expected = TakeModelKey(&run->model, key);
    Require(static_cast<int>(result) == static_cast<int>(expected), "the key's result", run->screen,
            run->model, run->editor);
    return result == EditorWantsMore;
}

// The terminal's late answers come, then the time for them passes: false once a key let go
// on ended the line or the input.
bool Pause(FuzzRun *run)
{
    EditorKeyResult result = EditorWantsMore;
    for (char byte : run->lateReports)
        if (result == EditorWantsMore)
            result = EditLineWithTerminalByte(&run->editor, static_cast<unsigned char>(byte));
    run->lateReports.clear();
    if (!TakeHeldKeys(run, result))
        return false;
    GiveUpAwaitedKeys(&run->editor);
    if (!TakeHeldKeys(run, EditLineWithReadyKeys(&run->editor)))
        return false;
    GiveUpAwaitedKeys(&run->editor);  // no key is left to go on an escape begun
    run->model.state = ModelPlain;
    return true;
}

// What the terminal does with its rows on a resize: cut them (as xterm), rewrap them (as
// tmux), or rewrap those above the cursor's and cut the cursor's row (as konsole).
enum TerminalWay { CutsRows, Rewraps, RewrapsAbove };

// What the terminal answers the questions the editor sent: its name if asked (tmux's, for
// one that rewraps; konsole's, for one that rewraps the rows above the cursor's; none for
// one that cuts), its size (the columns first, as tmux 3.3 gives it) if it rewraps, and
// where its cursor is.
std::string AnswersOf(const FuzzRun &run, bool nameAsked, TerminalWay way)
{
    std::string answers = !nameAsked            ? ""
                          : way == Rewraps      ? "\x1b[>84;0;0c"
                          : way == RewrapsAbove ? "\x1b[>1;115;0c"
                                                : "";
    if (way == Rewraps)
        answers += "\x1b[8;" + std::to_string(run.screen.columns) + ";" +
                   std::to_string(run.screen.rows) + "t";
    return answers + "\x1b[?6c\x1b[" + std::to_string(run.screen.row + 1) + ";" +
           std::to_string(run.screen.column + 1) + "R";
}

// As tmux while a pane is dragged: the terminal is resized and the editor told, but before
// it answers it is laid out one column wider, and the editor is told of that only after the
// answer. Nothing may be drawn from that answer; the next question's is drawn from. False
// once a key let go on ended the line or the input.
bool ResizeToldLate(FuzzRun *run, size_t columns, size_t rows)
{
    RewrapScreenModel(&run->screen, columns, rows);
    ResizeLineEditor(&run->editor, columns, rows, 0);
    bool nameAsked = Sent.find("\x1b[>c") != std::string::npos;
    FeedScreenModel(&run->screen, Sent);  // the questions
    Sent.clear();
    RewrapScreenModel(&run->screen, columns + 1, rows);
    EditorKeyResult result = EditorWantsMore;
    for (char byte : AnswersOf(*run, nameAsked, Rewraps))
        if (result == EditorWantsMore)
            result = EditLineWithTerminalByte(&run->editor, static_cast<unsigned char>(byte));
    SendLineEditorScreen(&run->editor);
    Require(Sent.empty() && run->editor.reports->state == ReportAwaited,
            "nothing drawn from a report at another size", run->screen, run->model, run->editor);
    return TakeHeldKeys(run, result);
}

// The terminal resized, and asked where its cursor is (and at first what it is): it answers
// as its way is (AnswersOf); one that rewraps may be laid out at the next size before it
// answers, as tmux in a drag (toldLate).
bool Resize(FuzzRun *run, size_t columns, size_t rows, TerminalWay way, Answering answering,
            bool toldLate)
{
    bool lags = toldLate && way == Rewraps && answering == AnswersAtOnce &&
                run->lateReports.empty() && columns < 80;
    if (lags) {
        if (!ResizeToldLate(run, columns, rows))
            return false;
        ++columns;  // the size the terminal is laid out at, told now
    }
    if (way == Rewraps && !lags)
        RewrapScreenModel(&run->screen, columns, rows);
    else if (way == RewrapsAbove)
        RewrapAboveCursorScreenModel(&run->screen, columns, rows);
    else if (way == CutsRows)
        ResizeScreenModel(&run->screen, columns, rows);
    ResizeLineEditor(&run->editor, columns, rows, 0);
    bool nameAsked = Sent.find("\x1b[>c") != std::string::npos;
    FeedScreenModel(&run->screen, Sent);  // the questions
    Sent.clear();
    std::string report = AnswersOf(*run, nameAsked, way);
    if (answering == NeverAnswers)
        return true;
    // A terminal answers its questions in order: behind an earlier answer's rest, the whole
    // of this one waits too.
    if (answering == AnswersAtThePause || !run->lateReports.empty()) {
        run->lateReports += report;
        return true;
    }
    if (answering == AnswersInPieces) {
        run->lateReports += report.substr(report.size() / 2);
        report.resize(report.size() / 2);
    }
    EditorKeyResult result = EditorWantsMore;
    for (char byte : report)
        if (result == EditorWantsMore)
            result = EditLineWithTerminalByte(&run->editor, static_cast<unsigned char>(byte));
    return TakeHeldKeys(run, result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    // A second byte of 128 or more: the terminal rewraps on a resize (at widths of 2 or
    // more), as tmux does; from 100 to 127, it rewraps the rows above the cursor's and cuts
    // the cursor's row (at widths of 2 or more), as konsole does; else it cuts its rows, as
    // xterm does. Which it does is not known to the editor at the start. The fourth byte
    // chooses the prompt and how the terminal answers the question about its cursor, and
    // from 0xC0 on (answering at once) that one that rewraps is laid out at the next size
    // before it answers (ResizeToldLate).
    TerminalWay way = data[1] >= 0x80 ? Rewraps : data[1] >= 100 ? RewrapsAbove : CutsRows;
    size_t least = way == CutsRows ? 1 : 2;
    size_t columns = least + data[0] % (81 - least), rows = 1 + data[1] % 12, capacity = data[2];
    static FuzzRun run;
    run.prompt = Prompts[data[3] % (sizeof Prompts / sizeof Prompts[0])];
    auto answering = static_cast<Answering>(data[3] / 16 % 4);
    bool toldLate = data[3] >= 0xC0;  // at a terminal that rewraps and answers at once
    std::string earlier =
        std::string("All scripture is given\nby inspiration of God\n") + run.prompt;
    StartScreenModel(&run.screen, columns, rows);
    for (char byte : earlier)
        FeedScreenModel(&run.screen, byte == '\n' ? "\r\n" : std::string(1, byte));
    std::vector<char> line(capacity + 1);
    Sent.clear();
    run.held.clear();
    run.lateReports.clear();
    StartLineEditor(&run.editor, line.data(), capacity, earlier.c_str(), columns, rows,
                    StartedReports(), KeepSent);
    run.model = Model{"", 0, capacity, ModelPlain, '[', "", 0};
    bool goesOn = true;
    for (size_t i = 4; i < size && goesOn; ++i) {
        auto key = static_cast<unsigned char>(data[i]);
        if (key == 0xFE && i + 1 < size && data[i + 1] != 0xFE) {  // 0xFE 0xFE is the key
            auto command = static_cast<unsigned char>(data[++i]);
            if (command < 0x80) {
                goesOn = Pause(&run);
            } else {
                columns = least + (command - 0x80) % (43 - least);
                rows = 1 + (command - 0x80) / 42 * 5;
                goesOn = Resize(&run, columns, rows, way, answering, toldLate);
            }
        } else {
            if (key == 0xFE)
                ++i;
            goesOn = TypeKey(&run, key);
        }
        if (goesOn)
            CheckRun(&run, key);
    }
    if (goesOn && Pause(&run))
        CheckRun(&run, 0);
    Require(std::string(run.editor.line.bytes, run.editor.line.length) == run.model.line,
            "the line handed over", run.screen, run.model, run.editor);
    return 0;
}

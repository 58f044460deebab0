// The editing loop of a POSIX terminal, stepped over a scripted terminal that stands in for
// the platform layer: each state (keys edit the line, resizes coming, answers read before a
// stop or after the line) against each event (bytes, a resize, a continue, the time waited
// for, a failed wait, a hang-up), each row run until the line is done.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/line_editing_posix.h"
#include "tests/screen_model.h"
#include "tests/test_support.h"

namespace {

struct ScriptedEvent {
    TerminalEvent event;
    std::string bytes;                // TerminalKeysReady: what comes then
    size_t columns = 0;               // TerminalResized: the width then
    long long afterMilliseconds = 0;  // TerminalKeysReady: how long they take to come
    bool hangUp = false;              // TerminalKeysReady: the terminal is gone, nothing comes
};

ScriptedEvent Come(const std::string &bytes, long long afterMilliseconds = 0)
{
    return {TerminalKeysReady, bytes, 0, afterMilliseconds};
}
ScriptedEvent ResizedTo(size_t columns)
{
    return {TerminalResized, "", columns};
}
const ScriptedEvent TimePasses{TerminalWaitEnded, ""};  // the wait's whole time, nothing came
const ScriptedEvent Continued{TerminalContinued, ""};
const ScriptedEvent WaitFails{TerminalFailed, ""};
const ScriptedEvent HangsUp{TerminalKeysReady, "", 0, 0, true};

// What the system says after a continue and at the suspend key's stop.
enum System {
    Undisturbed,               // every continue finds the terminal as the program left it
    ShellTookTerminal,         // the shell took the terminal while the program was stopped
    BackgroundThenForeground,  // continued in the background, then brought to the foreground
    BackgroundForGood,         // in the background, with no stop that can end it
    StopDropped,               // the suspend key's stop is dropped (no job control)
};

// The terminal, as the platform layer would show it to the loop.
struct ScriptedTerminal {
    System system = Undisturbed;
    bool inForeground = true;
    std::string waiting;  // the bytes sent to the program, from read on not yet read
    size_t read = 0;
    std::vector<ScriptedEvent> events;  // what the waits give, in order
    size_t eventsGiven = 0;
    bool hungUp = false;           // said ready, with nothing to read
    bool resizeSignalled = false;  // a resize that no wait has told of yet
    size_t columns = 80;
    long long now = 10000;
    long long waited = 0;  // the milliseconds the waits took
    int continues = 0;     // times asked where the program stands after a continue
    int stops = 0;
    int holds = 0;           // signals held back and not yet let in
    bool heldTwice = false;  // held back again before let in: the platform's hold does not nest
    std::string screen;
};
ScriptedTerminal Script;

TerminalEvent WaitForScriptedTerminal(int milliseconds)
{
    if (Script.resizeSignalled) {
        Script.resizeSignalled = false;
        return TerminalResized;
    }
    if (Script.eventsGiven < Script.events.size()) {
        const ScriptedEvent &next = Script.events[Script.eventsGiven++];
        Script.waiting += next.bytes;
        Script.hungUp = Script.hungUp || next.hangUp;
        if (next.event == TerminalResized)
            Script.columns = next.columns;
        long long took = next.event == TerminalWaitEnded ? milliseconds : next.afterMilliseconds;
        if (took > 0)
            Script.now += took, Script.waited += took;
        return next.event;
    }
    if (Script.read < Script.waiting.size() || Script.hungUp)
        return TerminalKeysReady;
    if (milliseconds < 0)
        return TerminalFailed;  // nothing more will come: the row is over
    Script.now += milliseconds;
    Script.waited += milliseconds;
    return TerminalWaitEnded;
}

long ReadScriptedKey(char *key)
{
    if (Script.read == Script.waiting.size())
        return 0;
    *key = Script.waiting[Script.read++];
    return 1;
}

bool AreScriptedKeysWaiting()
{
    return Script.read < Script.waiting.size() || Script.hungUp;
}

bool IsScriptedResizeSignalled()
{
    return Script.resizeSignalled;
}

void FindScriptedSize(size_t *columns, size_t *rows)
{
    *columns = Script.columns;
    *rows = 24;
}

long long ScriptedNow()
{
    return Script.now;
}

ContinuedState ReturnAsScripted()
{
    ++Script.continues;
    if (Script.system == BackgroundForGood ||
        (Script.system == BackgroundThenForeground && Script.continues == 1))
        Script.inForeground = false;
    if (!Script.inForeground)
        return ContinuedInBackground;
    return Script.system == ShellTookTerminal ? ContinuedAfterStop : ContinuedUndisturbed;
}

bool WaitForScriptedForeground()
{
    Script.inForeground = Script.system != BackgroundForGood;
    return Script.inForeground;
}

bool IsCtrlZ(unsigned char key)
{
    return key == 0x1a;
}

bool StopAsScripted()
{
    ++Script.stops;
    return Script.system != StopDropped;
}

void KeepNoRoute(const char *, size_t)
{
}

void HoldBackScripted()
{
    Script.heldTwice = Script.heldTwice || Script.holds > 0;
    ++Script.holds;
}

void LetInScripted()
{
    --Script.holds;
}

void AddToScriptedScreen(const char *bytes, size_t count)
{
    Script.screen.append(bytes, count);
}

const TerminalPort ScriptedPort = {
    WaitForScriptedTerminal,
    ReadScriptedKey,
    AreScriptedKeysWaiting,
    IsScriptedResizeSignalled,
    FindScriptedSize,
    ScriptedNow,
    ReturnAsScripted,
    WaitForScriptedForeground,
    IsCtrlZ,
    StopAsScripted,
    KeepNoRoute,
    HoldBackScripted,
    LetInScripted,
};

// What the exchange had before the row's steps.
enum Before {
    NothingAsked,
    TerminalNowAt40,    // the terminal has 40 columns, the editor has not drawn at them yet
    ResizeSignalled40,  // as TerminalNowAt40, its resize signalled, not yet told by a wait
    ReportAwaited40,    // the terminal was resized to 40 columns and asked where its cursor is
    AnswerOverdue40,    // as ReportAwaited40, its time passed: the line drawn without it
    AnswerPastItsTime,  // as AnswerOverdue40, the late answer's own time passed too
    OverdueStoreFull,   // as AnswerOverdue40, with keys typed meanwhile that fill the store
};

// The terminal's answers to one question, as every terminal gives them.
const std::string Answers = "\x1b[?6c\x1b[3;5R";

enum Held { NothingHeld, ResizeHeld, ContinueHeld };

struct LoopCase {
    const char *what;
    Before before;
    EditingLoopState state;  // where the loop starts
    Held held;               // from the last line's answers
    System system;
    std::string waiting;  // bytes waiting from the start
    std::vector<ScriptedEvent> events;
    // Once the line is done: how it ended (for a row that starts with keys editing), then
    // what is not as a fresh loop leaves it, as Outcome tells.
    const char *outcome;
};

const LoopCase LoopCases[] = {
    // Keys edit the line.
    {"keys waiting are edited up to Enter; what follows stays with the terminal",
     NothingAsked,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "ab\recho ok\r",
     {},
     "line ended, line ab, unread echo ok\\r"},
    {"an Esc alone counts alone once its time has passed",
     NothingAsked,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "",
     {Come("\x1b"), TimePasses, Come("a\r")},
     "line ended, line a, waited 500"},
    {"a wait that fails ends the line as failed, with no answer waited for",
     AnswerOverdue40,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "",
     {WaitFails},
     "failed, answers still to come"},
    {"a hang-up ends the input; the answers still to come are forgotten",
     AnswerOverdue40,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "",
     {HangsUp},
     "input ended"},
    {"a report awaited holds the keys until its time, then they go on; its answer is awaited "
     "until its own time after the line",
     ReportAwaited40,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "ok\r",
     {},
     "line ended, line ok, waited 1000"},
    {"the report that comes lets the keys go on at once",
     ReportAwaited40,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "ok" + Answers + "\r",
     {},
     "line ended, line ok"},
    // Resizes.
    {"resizes in a run are drawn once, at the last size, when a key comes",
     NothingAsked,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "",
     {ResizedTo(60), ResizedTo(40), Come("\r")},
     "line ended, asked 1, waited 1000"},
    {"resizes in a run are drawn once their settling time passes",
     NothingAsked,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "",
     {ResizedTo(40), TimePasses, Come(Answers + "\r")},
     "line ended, asked 1, waited 100"},
    {"a continue ends a run of resizes and is what draws the line",
     NothingAsked,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "",
     {ResizedTo(40), Continued, Come(Answers + "\r")},
     "line ended, asked 1, continued 1"},
    {"a continue undisturbed asks whether the screen is as the program left it",
     NothingAsked,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "",
     {Continued, Come("\x1b[?6c\x1b[1;1Rk\r")},
     "line ended, line k, asked 1, continued 1"},
    // The suspend key.
    {"the suspend key: the answers still to come are read, then the stop; keys read meanwhile "
     "are edited after it",
     AnswerOverdue40,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "\x1ak" + Answers + "\r",
     {},
     "line ended, line k, asked 1, waited 1000, continued 1, stopped 1"},
    {"the suspend key: answers that never come are forgotten at their time, then the stop",
     AnswerOverdue40,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "\x1a",
     {TimePasses, TimePasses, Come("\r")},
     "line ended, asked 1, waited 2000, continued 1, stopped 1"},
    // The answers still to come after the line's end.
    {"after the line, the answers are read and nothing after the last of them",
     AnswerOverdue40,
     AnswersAfterLine,
     NothingHeld,
     Undisturbed,
     "x" + Answers + "echo ok\r",
     {},
     "unread echo ok\\r, kept x"},
    {"after the line, answers that never come are forgotten at their time",
     AnswerOverdue40,
     AnswersAfterLine,
     NothingHeld,
     Undisturbed,
     "",
     {},
     "waited 1000"},
    {"after the line, answers past their time are forgotten without a wait",
     AnswerPastItsTime,
     AnswersAfterLine,
     NothingHeld,
     Undisturbed,
     "",
     {},
     ""},
    {"after the line, an answer that stalls mid-way waits its own time from its last byte and "
     "is dropped",
     AnswerOverdue40,
     AnswersAfterLine,
     NothingHeld,
     Undisturbed,
     "",
     {Come("\x1b[?6c\x1b[3;", 800), TimePasses},
     "waited 1800"},
    {"after the line, with no room for a byte more, the answers are left to the next line",
     OverdueStoreFull,
     AnswersAfterLine,
     NothingHeld,
     Undisturbed,
     Answers,
     {},
     "unread \\x1b[?6c\\x1b[3;5R, answers still to come"},
    {"after the line, a hang-up forgets the answers",
     AnswerOverdue40,
     AnswersAfterLine,
     NothingHeld,
     Undisturbed,
     "",
     {HangsUp},
     ""},
    {"after the line, a wait that fails forgets the answers",
     AnswerOverdue40,
     AnswersAfterLine,
     NothingHeld,
     Undisturbed,
     "",
     {WaitFails},
     ""},
    {"after the line, a resize and a continue are kept for the next line",
     AnswerOverdue40,
     AnswersAfterLine,
     NothingHeld,
     Undisturbed,
     "",
     {ResizedTo(60), Continued, Come(Answers)},
     "resize held, continue held"},
    {"a continue kept from the last line's answers is taken at the first wait",
     NothingAsked,
     KeysEditLine,
     ContinueHeld,
     Undisturbed,
     "k",
     {Come("\x1b[?6c\x1b[1;1R\r")},
     "line ended, line k, asked 1, continued 1"},
    {"a resize kept from the last line's answers is drawn at the first wait",
     TerminalNowAt40,
     KeysEditLine,
     ResizeHeld,
     Undisturbed,
     "",
     {Come("\r")},
     "line ended, asked 1, waited 1000"},
    // What the system says after a continue, and at a stop.
    {"a continue in the background draws nothing until the foreground comes; then it asks",
     NothingAsked,
     KeysEditLine,
     NothingHeld,
     BackgroundThenForeground,
     "",
     {Continued, Come("\x1b[?6c\x1b[1;1R\r")},
     "line ended, asked 1, continued 2"},
    {"a continue in the background where the foreground can never come fails the line",
     NothingAsked,
     KeysEditLine,
     NothingHeld,
     BackgroundForGood,
     "",
     {Continued},
     "failed, continued 1"},
    {"a continue after the shell took the terminal draws afresh at its size now, unasked",
     TerminalNowAt40,
     KeysEditLine,
     NothingHeld,
     ShellTookTerminal,
     "",
     {Continued, Come("ok\r")},
     "line ended, line ok, continued 1"},
    {"the suspend key's stop dropped: the editing goes on, with no continue to look at",
     NothingAsked,
     KeysEditLine,
     NothingHeld,
     StopDropped,
     "\x1ak\r",
     {},
     "line ended, line k, stopped 1"},
    {"a resize while the answers before a stop are read, the stop dropped: drawn at the next "
     "wait",
     AnswerOverdue40,
     KeysEditLine,
     NothingHeld,
     StopDropped,
     "\x1a",
     {ResizedTo(60), Come(Answers), Come("\r")},
     "line ended, asked 1, waited 1000, stopped 1"},
    {"a continue while the answers before a stop are read is the stop's own, looked at once",
     AnswerOverdue40,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "\x1a",
     {Continued, Come(Answers), Come("\r")},
     "line ended, asked 1, waited 1000, continued 1, stopped 1"},
    {"a resize while the answers before a stop are read, the stop dropped, keys waiting: "
     "drawn before they are read",
     AnswerOverdue40,
     KeysEditLine,
     NothingHeld,
     StopDropped,
     "\x1a",
     {ResizedTo(60), Come(Answers + "k\r")},
     "line ended, line k, asked 1, waited 1000, stopped 1"},
    {"keys read after a resize was signalled, before a wait told of it, are drawn at the new "
     "size: the resize is drawn first, once",
     ResizeSignalled40,
     KeysEditLine,
     NothingHeld,
     Undisturbed,
     "k\r",
     {},
     "line ended, line k, asked 1, waited 1000"},
};

std::string Joined(const std::string &text, const std::string &more)
{
    return text.empty() ? more : text + ", " + more;
}

// What the row's steps did, in the words of LoopCase::outcome.
std::string Outcome(const EditingLoop &loop, const LineEditor &editor, bool fromEditing,
                    const std::string &kept, size_t questions)
{
    std::string told;
    if (fromEditing)
        told = loop.failed                       ? "failed"
               : loop.result == EditorInputEnded ? "input ended"
               : loop.result == EditorLineEnded  ? "line ended"
                                                 : "still editing";
    if (editor.line.length > 0)
        told = Joined(told, "line " + std::string(editor.line.bytes, editor.line.length));
    if (Script.read < Script.waiting.size())
        told = Joined(told, "unread " + ShowInvisible(Script.waiting.substr(Script.read)));
    if (!kept.empty())
        told = Joined(told, "kept " + ShowInvisible(kept));
    if (IsReportOutstanding(editor.reports))
        told = Joined(told, "answers still to come");
    const std::pair<const char *, long long> counts[] = {
        {"asked", static_cast<long long>(questions)},
        {"waited", Script.waited},
        {"continued", Script.continues},
        {"stopped", Script.stops},
    };
    for (const auto &count : counts)
        if (count.second != 0)
            told = Joined(told, std::string(count.first) + " " + std::to_string(count.second));
    if (loop.resizeHeld)
        told = Joined(told, "resize held");
    if (loop.continueHeld)
        told = Joined(told, "continue held");
    return told;
}

TEST(EditingLoop, EachStateAgainstEachEvent)
{
    for (const LoopCase &row : LoopCases) {
        SCOPED_TRACE(std::string(row.what) + "\nbytes waiting: " + ShowInvisible(row.waiting));
        Script = ScriptedTerminal{};
        Script.waiting = row.waiting;
        Script.events = row.events;
        Script.system = row.system;
        std::string line(100, '\0');
        LineEditor editor;
        CursorReportExchange *reports = StartedReports();
        StartLineEditor(&editor, line.data(), line.size(), "Type it.\n", 80, 24, reports,
                        AddToScriptedScreen);
        if (row.before != NothingAsked)
            Script.columns = 40;
        Script.resizeSignalled = row.before == ResizeSignalled40;
        if (row.before >= ReportAwaited40)
            ResizeLineEditor(&editor, 40, 24, Script.now);
        if (row.before >= AnswerOverdue40)
            GiveUpAwaitedKeys(&editor);
        if (row.before == AnswerPastItsTime)
            Script.now += LateReportMilliseconds;
        while (row.before == OverdueStoreFull && IsRoomForTerminalByte(reports))
            TakeTerminalByte(reports, 'y');
        size_t keysBefore = reports->keysKept - reports->keysTaken;
        size_t askedBefore = reports->asked;

        EditingLoop loop{};
        loop.terminal = &ScriptedPort;
        StartEditingLoop(&loop, &editor);
        loop.state = row.state;
        loop.resizeHeld = row.held == ResizeHeld;
        loop.continueHeld = row.held == ContinueHeld;
        for (int steps = 0; loop.state != LineDone && steps < 1000; ++steps) {
            StepEditingLoop(&loop);
            ASSERT_EQ(Script.holds, 0) << "signals left held back";
            ASSERT_FALSE(Script.heldTwice) << "signals held back again before they were let in";
        }
        SendLineEditorScreen(&editor);
        ASSERT_EQ(loop.state, LineDone) << "screen: " << ShowInvisible(Script.screen);
        std::string kept(reports->keys + reports->keysTaken + keysBefore,
                         reports->keysKept - reports->keysTaken - keysBefore);
        EXPECT_EQ(
            Outcome(loop, editor, row.state == KeysEditLine, kept, reports->asked - askedBefore),
            row.outcome)
            << "screen: " << ShowInvisible(Script.screen);
    }
}

}  // namespace

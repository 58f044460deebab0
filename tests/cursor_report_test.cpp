// The exchange about the terminal's cursor: each state (none awaited, awaited, overdue)
// against each event, as the editing loop drives it: after every step, what became of the
// question and the key bytes that may go on are taken, as the loop takes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/cursor_report.h"
#include "tests/test_support.h"

namespace {

// Runs scripted steps against a CursorReportExchange and compares a text transcript of what it
// gives back, the state it ends in and whether a report is still outstanding. Each table row names
// a starting state, which the test reaches by real steps instead of writing the field, and its own
// steps then run on that same exchange. Transcript feeds input byte by byte and takes results
// after each byte and each event, so the order in the text is the order in which they became
// available. A second test checks the waiting times with made-up clock values.
struct ReportStep {
    enum { Bytes, Ask, AskName, Deadline, Quiet, Forget } kind;
    // Empty for the other kinds, so the byte loop in Transcript passes over them.
    std::string bytes;  // for Bytes: what the terminal sends
};

ReportStep TerminalSends(const std::string &bytes)
{
    return {ReportStep::Bytes, bytes};
}
const ReportStep Asked{ReportStep::Ask, ""};              // a resize: the question sent
const ReportStep AskedWithName{ReportStep::AskName, ""};  // the first: what it is asked too
const ReportStep DeadlinePassed{ReportStep::Deadline, ""};
const ReportStep NoMoreCame{ReportStep::Quiet, ""};  // an escape's wait passed
const ReportStep Forgotten{ReportStep::Forget, ""};  // waited for in vain at a give-back

// Indexed by CursorReportState, so the order here must follow that enumeration.
const char *const StateNames[] = {"none", "awaited", "overdue"};

// What the editor is given, in order: "[came row;column]" (with " at rows;columns" where the
// terminal gave its size before it, as it gave it), "[missed]" and key bytes; and
// what the terminal's name told, once it has: "[named cuts]" or "[named rewraps]".
// What the loop takes after each byte and each event.
void TakeWhatGoesOn(CursorReportExchange *exchange, std::string *seen, ResizeKind *named)
{
    if (exchange->terminal.named != *named) {
        *named = exchange->terminal.named;
        *seen += *named == TerminalCutsRows ? "[named cuts]" : "[named rewraps]";
    }
    unsigned row = 0, column = 0;
    CursorReportOutcome outcome = TakeReportOutcome(exchange, &row, &column);
    std::string size;  // as the terminal gave it with the report, if it did
    if (exchange->reportSize[0] != 0 || exchange->reportSize[1] != 0)
        size = " at " + std::to_string(exchange->reportSize[0]) + ";" +
               std::to_string(exchange->reportSize[1]);
    if (outcome == ReportCame)
        *seen += "[came " + std::to_string(row) + ";" + std::to_string(column) + size + "]";
    else if (outcome == ReportMissed)
        *seen += "[missed]";
    unsigned char key = 0;
    while (TakeKeyByte(exchange, &key))
        *seen += static_cast<char>(key);
}

std::string Transcript(CursorReportExchange *exchange, const std::vector<ReportStep> &steps)
{
    std::string seen;
    // Starts from what the exchange already knows, so a name learnt in an earlier call is not
    // shown again.
    ResizeKind named = exchange->terminal.named;
    for (const ReportStep &step : steps) {
        for (char byte : step.bytes) {
            TakeTerminalByte(exchange, static_cast<unsigned char>(byte));
            TakeWhatGoesOn(exchange, &seen, &named);
        }
        // AskName makes both calls, the name before the report. The rows rely on that order: when
        // this question's report arrives with no name ahead of it, the terminal is taken to cut
        // rows.
        if (step.kind == ReportStep::AskName)
            AskForTerminalName(exchange);
        // Questions are asked at time 0 because no row depends on the clock: the deadline is a
        // step of its own that calls GiveUpAwaitedReport directly.
        if (step.kind == ReportStep::Ask || step.kind == ReportStep::AskName)
            AskForCursorReport(exchange, 0);
        else if (step.kind == ReportStep::Deadline)
            GiveUpAwaitedReport(exchange);
        else if (step.kind == ReportStep::Quiet)
            EndUnfinishedReport(exchange);
        else if (step.kind == ReportStep::Forget)
            ForgetOutstandingReports(exchange);
        // An event can release results without a byte arriving: the deadline turns held keys "ab"
        // into "[missed]ab".
        TakeWhatGoesOn(exchange, &seen, &named);
    }
    return seen;
}

// The text is compared exactly, so a row also checks what must not appear: an empty seen means
// that keys stayed held or that a late report was dropped unseen.
struct ReportCase {
    CursorReportState state;
    const char *event;
    std::vector<ReportStep> steps;
    std::string seen;  // as Transcript shows it, after the steps that set the state
    CursorReportState stateAfter;
    bool outstanding;  // a report is still to come: to be read before the terminal goes back
};

const std::string WholeReport = "\x1b[5;12R";
const std::string First = "\x1b[?6c";  // the answer to ESC [ c, which comes before the report
const std::string Answers = First + WholeReport;
const std::string TmuxName = "\x1b[>84;0;0c";
const std::string CtrlF3 = "\x1b[1;5R";    // xterm's; a report of row 1, column 5 is the same
const std::string Size = "\x1b[8;24;80t";  // the answer to ESC [ 18 t, where a terminal gives one

const ReportCase ReportCases[] = {
    {NoReportAwaited, "a key", {TerminalSends("ab")}, "ab", NoReportAwaited, false},
    {NoReportAwaited,
     "a report's bytes unasked for (Ctrl-F3) go to the key decoder",
     {TerminalSends(CtrlF3)},
     CtrlF3,
     NoReportAwaited,
     false},
    {NoReportAwaited, "a resize", {Asked}, "", ReportAwaited, true},
    {NoReportAwaited, "the deadline", {DeadlinePassed}, "", NoReportAwaited, false},
    {NoReportAwaited,
     "a first resize, what it is asked too: its name, then the answers",
     {AskedWithName, TerminalSends(TmuxName + Answers)},
     "[named rewraps][came 5;12]",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "xterm's name in pieces, keys around it",
     {AskedWithName, TerminalSends("a\x1b[>4"), TerminalSends("1;390;0cb"), TerminalSends(Answers)},
     "[named cuts][came 5;12]ab",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "a short name (st)",
     {AskedWithName, TerminalSends(First + Answers)},
     "[named cuts][came 5;12]",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "the answers, and no name before them (the Linux console)",
     {AskedWithName, TerminalSends(Answers)},
     "[named cuts][came 5;12]",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "a name that terminals of both kinds give (PuTTY's 0): nothing named, the report after it "
     "included",
     {AskedWithName, TerminalSends("\x1b[>0;136;0c" + Answers)},
     "[came 5;12]",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "an earlier question's answers, then the name and the answers",
     {Asked, AskedWithName, TerminalSends(Answers + TmuxName + First + "\x1b[7;3R")},
     "[named rewraps][came 7;3]",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "the name, then the deadline: the name kept, the report still to come",
     {AskedWithName, TerminalSends(TmuxName), DeadlinePassed},
     "[named rewraps][missed]",
     ReportOverdue,
     true},
    {NoReportAwaited,
     "a name unasked for: an answer, dropped",
     {Asked, TerminalSends(TmuxName + Answers)},
     "[came 5;12]",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "a terminal forgotten as silent: a name that comes then is keys",
     {AskedWithName, Forgotten, TerminalSends(TmuxName)},
     "[missed]" + TmuxName,
     NoReportAwaited,
     false},
    {ReportAwaited,
     "the answers, at once",
     {TerminalSends(Answers)},
     "[came 5;12]",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "the answers in pieces",
     {TerminalSends("\x1b"), TerminalSends("[?"), TerminalSends("6c\x1b[5"), TerminalSends(";1"),
      TerminalSends("2R")},
     "[came 5;12]",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "the size, then the answers: the report comes with the size",
     {TerminalSends(Size + Answers)},
     "[came 5;12 at 24;80]",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "the size in pieces among keys, which wait",
     {TerminalSends("a\x1b[8;24"), TerminalSends(";8"), TerminalSends("0tb" + Answers)},
     "[came 5;12 at 24;80]ab",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "bytes that begin as the size does and end as no answer: keys",
     {TerminalSends("\x1b[8;24;80u" + Answers)},
     "[came 5;12]\x1b[8;24;80u",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "a second resize: the first question's size is not the second report's",
     {Asked, TerminalSends(Size + Answers + First + "\x1b[7;3R")},
     "[came 7;3]",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "keys around the answers, kept in order until they are in",
     {TerminalSends("a\x1b[D"), TerminalSends("b" + First + "\x1b[5;"), TerminalSends("12Rc")},
     "[came 5;12]a\x1b[Dbc",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "Ctrl-F3 before the answers: a key, not the report",
     {TerminalSends(CtrlF3), TerminalSends(Answers)},
     "[came 5;12]" + CtrlF3,
     NoReportAwaited,
     false},
    {ReportAwaited,
     "Ctrl-Right, which begins as a report does: a key",
     {TerminalSends("\x1b[1;5"), TerminalSends("C" + Answers)},
     "[came 5;12]\x1b[1;5C",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "Enter waits for the report",
     {TerminalSends("\r"), TerminalSends(Answers)},
     "[came 5;12]\r",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "Ctrl-D waits for the report",
     {TerminalSends("\x04"), TerminalSends(Answers)},
     "[came 5;12]\x04",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "Ctrl-Z waits for the report",
     {TerminalSends("\x1a"), TerminalSends(Answers)},
     "[came 5;12]\x1a",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "Ctrl-C or the end of the run: a report still to come",
     {TerminalSends("x")},
     "",
     ReportAwaited,
     true},
    {ReportAwaited,
     "a second resize: the first question's report is not taken",
     {Asked, TerminalSends("x" + Answers), TerminalSends(First + "\x1b[7;3R")},
     "[came 7;3]x",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "the deadline: the keys go on",
     {TerminalSends("ab"), DeadlinePassed},
     "[missed]ab",
     ReportOverdue,
     true},
    {ReportAwaited,
     "so many keys that they cannot wait",
     {TerminalSends(std::string(5000, 'k'))},
     "[missed]" + std::string(5000, 'k'),
     ReportOverdue,
     true},
    {ReportAwaited,
     "answers stalled mid-way past their time, then the deadline: dropped, none a key",
     {TerminalSends("x" + First + "\x1b[5;1"), NoMoreCame, DeadlinePassed},
     "[missed]x",
     ReportOverdue,
     true},
    {ReportAwaited,
     "never answered: forgotten at a give-back",
     {TerminalSends("x"), DeadlinePassed, Forgotten},
     "[missed]x",
     NoReportAwaited,
     false},

    {ReportOverdue, "a key", {TerminalSends("ab")}, "ab", ReportOverdue, true},
    {ReportOverdue,
     "the late answers, in pieces among keys: dropped",
     {TerminalSends("a\x1b[?6c\x1b[5"), TerminalSends(";12Rb")},
     "ab",
     NoReportAwaited,
     false},
    {ReportOverdue,
     "an Esc alone stalled: no key of it",
     {TerminalSends("\x1b"), NoMoreCame},
     "",
     ReportOverdue,
     true},
    {ReportOverdue,
     "Enter, Ctrl-D, Ctrl-Z go on; the report still to come",
     {TerminalSends("\r\x04\x1a")},
     "\r\x04\x1a",
     ReportOverdue,
     true},
    {ReportOverdue,
     "a resize, then the late answers: not taken for the new question",
     {Asked, TerminalSends(Answers + "x")},
     "",
     ReportAwaited,
     true},
    {ReportOverdue,
     "a resize, then the answers to both",
     {Asked, TerminalSends(Answers + "x" + First + "\x1b[7;3R")},
     "[came 7;3]x",
     NoReportAwaited,
     false},
    {ReportOverdue,
     "waited for in vain at a give-back: forgotten, what began an answer dropped",
     {TerminalSends("\x1b["), Forgotten},
     "",
     NoReportAwaited,
     false},
    {ReportOverdue,
     "the terminal forgotten as silent: an answer's bytes then are keys",
     {Forgotten, TerminalSends(CtrlF3)},
     CtrlF3,
     NoReportAwaited,
     false},
};

TEST(CursorReport, EachStateAgainstEachEvent)
{
    for (const ReportCase &c : ReportCases) {
        // A fresh exchange for each row keeps held keys and open questions from leaking into the
        // next.
        CursorReportExchange exchange;
        StartCursorReportExchange(&exchange);
        std::vector<ReportStep> setUp;
        if (c.state != NoReportAwaited)
            setUp.push_back(Asked);
        // Overdue is reached only by way of awaited: the question first, then its deadline.
        if (c.state == ReportOverdue)
            setUp.push_back(DeadlinePassed);
        // The text is discarded, but the call also takes the "[missed]" left by the deadline,
        // which would otherwise turn up in the row's own transcript.
        Transcript(&exchange, setUp);
        // A wrong starting state makes the row meaningless, so this ends the whole test; the
        // checks below let later rows run.
        ASSERT_EQ(exchange.state, c.state) << c.event;
        EXPECT_EQ(ShowInvisible(Transcript(&exchange, c.steps)), ShowInvisible(c.seen))
            << StateNames[c.state] << ", " << c.event;
        EXPECT_EQ(exchange.state, c.stateAfter) << StateNames[c.state] << ", " << c.event;
        // A missed report is still owed by the terminal, so overdue counts as outstanding just as
        // awaited does.
        EXPECT_EQ(IsReportOutstanding(&exchange), c.outstanding)
            << StateNames[c.state] << ", " << c.event;
    }
}

// The terminal's queue for the reader: what it still holds, read from the front.
std::string Queue;

long ReadFromQueue(char *byte, long long)
{
    if (Queue.empty())
        return -1;  // nothing came in time
    *byte = Queue[0];
    Queue.erase(0, 1);
    return 1;
}

long long ClockAtZero()
{
    return 0;
}

// The reader of the answers still to come, at a line's end or in a signal's handler: it
// reads the keys before the last answer (taken by the next line, in turns when they fill the
// store) and not one byte after it, which stays for whoever reads the terminal next.
TEST(CursorReport, TheReaderStopsAtTheLastAnswer)
{
    const struct {
        const char *what;
        std::string queue;   // what the terminal holds
        std::string keys;    // read before the answers, kept and taken
        std::string left;    // still with the terminal
        size_t questions;    // asked
        AnswersRead result;  // of the last reading
    } cases[] = {
        {"keys, the answers, a command for the shell", "ab" + Answers + "echo ok\r", "ab",
         "echo ok\r", 1, AnswersAllCame},
        {"two questions: both answers, nothing after", Answers + "x" + First + "\x1b[7;3R" + "ls\r",
         "x", "ls\r", 2, AnswersAllCame},
        {"a paste longer than the store before the answers: none dropped",
         std::string(9000, 'p') + Answers + "ls\r", std::string(9000, 'p'), "ls\r", 1,
         AnswersAllCame},
        {"never answered: every key read is kept", "abc", "abc", "", 1, AnswersTooLate},
        {"no answer is awaited: nothing is read", "ls\r", "", "ls\r", 0, AnswersAllCame},
    };
    for (const auto &c : cases) {
        CursorReportExchange exchange;
        StartCursorReportExchange(&exchange);
        for (size_t i = 0; i < c.questions; ++i)
            AskForCursorReport(&exchange, 0);
        GiveUpAwaitedReport(&exchange);  // the line ended: its keys went on
        Queue = c.queue;
        std::string keys;
        AnswersRead result;
        do {
            result = ReadAnswersStillToCome(&exchange, ReadFromQueue, ClockAtZero);
            unsigned char key;
            while (TakeKeyByte(&exchange, &key))  // the next line takes them
                keys += static_cast<char>(key);
        } while (result == AnswersNoRoom);
        EXPECT_EQ(ShowInvisible(keys), ShowInvisible(c.keys)) << c.what;
        EXPECT_EQ(ShowInvisible(Queue), ShowInvisible(c.left)) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

// The times the loop waits by: the keys' wait runs from the question, not from the last key.
TEST(CursorReport, TheWaitsRunFromTheQuestion)
{
    CursorReportExchange exchange;
    StartCursorReportExchange(&exchange);
    // -1 says that no report is awaited, which differs from 0, a wait that is used up.
    EXPECT_EQ(MillisecondsUntilReportDue(&exchange, 0), -1);
    AskForCursorReport(&exchange, 1000);
    TakeTerminalByte(&exchange, 'x');
    // Asked at 1000 and now 1200, so 200 are gone; the key in between did not restart the wait.
    EXPECT_EQ(MillisecondsUntilReportDue(&exchange, 1200), CursorReportMilliseconds - 200);
    // 8000 have passed, more than the whole wait, and the result stops at 0 instead of going
    // negative, where it could be mistaken for -1.
    EXPECT_EQ(MillisecondsUntilReportDue(&exchange, 9000), 0);
    GiveUpAwaitedReport(&exchange);
    EXPECT_EQ(MillisecondsUntilReportDue(&exchange, 1200), -1);
    // The late wait also counts from the question at 1000, not from the moment of giving up, so
    // again 200 are gone.
    EXPECT_EQ(MillisecondsLeftForLateReport(&exchange, 1200), LateReportMilliseconds - 200);
    EXPECT_EQ(MillisecondsLeftForLateReport(&exchange, 9000), 0);
}

}  // namespace

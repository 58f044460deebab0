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

// What the editor is given, in order: "[came row;column]", "[missed]" and key bytes; and
// what the terminal's name told, once it has: "[named cuts]" or "[named rewraps]".
// What the loop takes after each byte and each event.
void TakeWhatGoesOn(CursorReportExchange *exchange, std::string *seen, ResizeKind *named)
{
    // The caller keeps the last value seen in named, so the marker is written once per change and
    // not after each byte. A change to anything but TerminalCutsRows shows as rewraps.
    if (exchange->terminal.named != *named) {
        *named = exchange->terminal.named;
        *seen += *named == TerminalCutsRows ? "[named cuts]" : "[named rewraps]";
    }
    unsigned row = 0, column = 0;
    // The outcome is taken before the keys. That is why a key typed ahead of the report still
    // appears behind "[came 5;12]" in the expected text.
    CursorReportOutcome outcome = TakeReportOutcome(exchange, &row, &column);
    if (outcome == ReportCame)
        *seen += "[came " + std::to_string(row) + ";" + std::to_string(column) + "]";
    else if (outcome == ReportMissed)
        *seen += "[missed]";
    unsigned char key = 0;
    // One byte can release many keys, as when a report's final R frees those held during the wait,
    // so this runs until nothing more is handed over.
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

// Row 5, column 12. Rows with two reports use 7;3 for the second, which shows whose answer was
// taken. These strings must stay above the table, which copies them while it is initialised in
// order of definition.
const std::string WholeReport = "\x1b[5;12R";
// The rows expect a first number of 84 to mean rewrapping, while 41 and the shorter "\x1b[?6c"
// mean cutting.
const std::string TmuxName = "\x1b[>84;0;0c";

// Take the row with keys around the report: "a", "\x1b[D" and "b" are held, "\x1b[5;" and "12R"
// join across two steps into the report, and "c" follows freely, giving "[came 5;12]a\x1b[Dbc".
// With two questions open, the first report answers the older one and is dropped, so only 7;3
// counts. When adding strings, remember that a \x escape swallows every hex digit behind it.
const ReportCase ReportCases[] = {
    {NoReportAwaited, "a key", {TerminalSends("ab")}, "ab", NoReportAwaited, false},
    {NoReportAwaited,
     "a report's bytes unasked for (Ctrl-F3) go to the key decoder",
     {TerminalSends("\x1b[1;5R")},
     "\x1b[1;5R",
     NoReportAwaited,
     false},
    {NoReportAwaited, "a resize", {Asked}, "", ReportAwaited, true},
    {NoReportAwaited, "the deadline", {DeadlinePassed}, "", NoReportAwaited, false},
    {NoReportAwaited,
     "a first resize, what it is asked too: its name, then the report",
     {AskedWithName, TerminalSends(TmuxName + WholeReport)},
     "[named rewraps][came 5;12]",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "xterm's name in pieces, keys around it",
     {AskedWithName, TerminalSends("a\x1b[>4"), TerminalSends("1;390;0cb"),
      TerminalSends(WholeReport)},
     "[named cuts][came 5;12]ab",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "a short name (st)",
     {AskedWithName, TerminalSends("\x1b[?6c" + WholeReport)},
     "[named cuts][came 5;12]",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "the report, and no name before it (the Linux console)",
     {AskedWithName, TerminalSends(WholeReport)},
     "[named cuts][came 5;12]",
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "an earlier question's report, then the name and the report",
     {Asked, AskedWithName, TerminalSends(WholeReport + TmuxName + "\x1b[7;3R")},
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
     "a name unasked for: keys",
     {Asked, TerminalSends(TmuxName + WholeReport)},
     "[came 5;12]" + TmuxName,
     NoReportAwaited,
     false},
    {NoReportAwaited,
     "a terminal forgotten as silent: a name that comes then is keys",
     {AskedWithName, Forgotten, TerminalSends(TmuxName)},
     "[missed]" + TmuxName,
     NoReportAwaited,
     false},
    {ReportAwaited,
     "the report, whole",
     {TerminalSends(WholeReport)},
     "[came 5;12]",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "the report in pieces",
     {TerminalSends("\x1b"), TerminalSends("[5"), TerminalSends(";1"), TerminalSends("2R")},
     "[came 5;12]",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "keys around the report, kept in order until it is in",
     {TerminalSends("a\x1b[D"), TerminalSends("b\x1b[5;"), TerminalSends("12Rc")},
     "[came 5;12]a\x1b[Dbc",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "Enter waits for the report",
     {TerminalSends("\r"), TerminalSends(WholeReport)},
     "[came 5;12]\r",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "Ctrl-D waits for the report",
     {TerminalSends("\x04"), TerminalSends(WholeReport)},
     "[came 5;12]\x04",
     NoReportAwaited,
     false},
    {ReportAwaited,
     "Ctrl-Z waits for the report",
     {TerminalSends("\x1a"), TerminalSends(WholeReport)},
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
     {Asked, TerminalSends("x" + WholeReport), TerminalSends("\x1b[7;3R")},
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
     {TerminalSends(std::string(300, 'k'))},
     "[missed]" + std::string(300, 'k'),
     ReportOverdue,
     true},

    {ReportOverdue, "a key", {TerminalSends("ab")}, "ab", ReportOverdue, true},
    {ReportOverdue,
     "the late report, in pieces among keys: dropped",
     {TerminalSends("a\x1b[5"), TerminalSends(";12Rb")},
     "ab",
     NoReportAwaited,
     false},
    {ReportOverdue,
     "an Esc alone goes on once no more came",
     {TerminalSends("\x1b"), NoMoreCame},
     "\x1b",
     ReportOverdue,
     true},
    {ReportOverdue,
     "Enter, Ctrl-D, Ctrl-Z go on; the report still to come",
     {TerminalSends("\r\x04\x1a")},
     "\r\x04\x1a",
     ReportOverdue,
     true},
    {ReportOverdue,
     "a resize, then the late report: not taken for the new one",
     {Asked, TerminalSends(WholeReport + "x")},
     "",
     ReportAwaited,
     true},
    {ReportOverdue,
     "a resize, then both reports",
     {Asked, TerminalSends(WholeReport + "x\x1b[7;3R")},
     "[came 7;3]x",
     NoReportAwaited,
     false},
    {ReportOverdue,
     "waited for in vain at a give-back: forgotten, what began one is keys",
     {TerminalSends("\x1b["), Forgotten},
     "\x1b[",
     NoReportAwaited,
     false},
    {ReportOverdue,
     "the terminal forgotten as silent: a report's bytes then are keys",
     {Forgotten, TerminalSends("\x1b[1;5R")},
     "\x1b[1;5R",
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

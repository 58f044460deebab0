// The exchange with the terminal about where its cursor is: the question (ESC [ 6 n) the
// screen asks after a resize, and the report (ESC [ row ; column R) that comes back among
// the keys: at once, late (a busy terminal, a slow link), in pieces, or never. Every byte
// the terminal sends passes through it, so that no byte of a report ever reaches the line,
// and no key typed meanwhile is lost or put out of its order.
//
// Its states:
// - no report awaited: every question answered (or forgotten); bytes are keys at once;
// - a report awaited: asked, and its time not yet passed: key bytes are kept, in order,
//   until the report comes (the screen is drawn again then) or its time passes;
// - a report overdue: its time passed and the screen was drawn without it; keys go on at
//   once, and the report, when it comes, is read and dropped.
// Reports answer questions in order: only the one for the last question asked tells where
// the cursor is now; one for an earlier question, or one that comes overdue, is dropped.
// With the first resize's question the terminal is also asked what it is (ESC [ > c); its
// answer (ESC [ > number ; ... c) comes before the report, and is taken as a report is.
// It touches no device and reads no clock: times are given by the caller.
#pragma once

#include <cstddef>

#include "editor/resize_decision.h"
#include "platform/terminal.h"

enum CursorReportState { NoReportAwaited, ReportAwaited, ReportOverdue };

enum CursorReportOutcome {
    NoReportOutcome,  // nothing new
    ReportCame,       // the report for the last question came: draw from where it says
    ReportMissed,     // it did not come in time, or too many keys waited: draw without it
};

struct CursorReportExchange {
    CursorReportState state;
    size_t unanswered;  // questions asked whose reports have not come
    long long askedAt;  // when the last question was asked, in milliseconds
    char report[32];    // bytes read that begin a report or the name's answer, if they are
    size_t reportLength;
    TerminalReportPlace place;    // where they stand in it
    char keys[256];               // key bytes not yet taken, in the order they came
    size_t keysTaken;             // from the start of keys
    size_t keysKept;              // to the end of those kept
    CursorReportOutcome outcome;  // what became of the last question, not yet taken
    unsigned row, column;         // where its report put the cursor, from 1
    TerminalResizing terminal;    // what reports and the terminal's name showed of it
    bool nameAwaited;             // the terminal was asked what it is, and has not answered
    size_t reportsBeforeName;     // the reports that come before its answer
};

// How long keys wait for the report before the screen is drawn without it.
constexpr long long CursorReportMilliseconds = 500;
// How long a report may be late and still be read and dropped before the terminal is given
// back (the line or the run ends, the program stops): after that the terminal is taken for
// one that does not answer, and the questions are forgotten.
constexpr long long LateReportMilliseconds = 1000;

void StartCursorReportExchange(CursorReportExchange *exchange);

// The question has been sent, at time now.
void AskForCursorReport(CursorReportExchange *exchange, long long now);

// The question of what the terminal is has been sent, just before the next cursor question.
void AskForTerminalName(CursorReportExchange *exchange);

// One byte the terminal sent.
void TakeTerminalByte(CursorReportExchange *exchange, unsigned char byte);

// What became of the last question since this was last asked; for ReportCame, the row and
// column the report gave.
CursorReportOutcome TakeReportOutcome(CursorReportExchange *exchange, unsigned *row,
                                      unsigned *column);

// The next key byte, in order, when keys may go on (no report is awaited).
bool TakeKeyByte(CursorReportExchange *exchange, unsigned char *byte);

// Whether TakeKeyByte has a key to give.
bool AreKeysReady(const CursorReportExchange *exchange);

// The milliseconds from now until the report's time passes while one is awaited, else -1.
long long MillisecondsUntilReportDue(const CursorReportExchange *exchange, long long now);

// The report did not come in time (or is no longer wanted: the screen was drawn afresh):
// keys go on, and the report is dropped when it comes.
void GiveUpAwaitedReport(CursorReportExchange *exchange);

// Whether bytes read begin what may be a report and wait for its rest.
bool IsReportUnfinished(const CursorReportExchange *exchange);

// No more came of those bytes in time: they were keys.
void EndUnfinishedReport(CursorReportExchange *exchange);

// Whether a report is still to come, which must be read before the terminal is given back;
// the milliseconds left for it from now (0 once it is too late to wait for).
bool IsReportOutstanding(const CursorReportExchange *exchange);
long long MillisecondsLeftForLateReport(const CursorReportExchange *exchange, long long now);

// The reports still to come are not waited for any longer: the terminal does not answer.
void ForgetOutstandingReports(CursorReportExchange *exchange);

// The exchange with the terminal about where its cursor is: the questions the screen asks
// after a resize, and the answers that come back among the keys: at once, late (a busy
// terminal, a slow link), in pieces, stalled mid-way, or never. It is the one reader of the
// terminal's answers: every byte the terminal sends passes through it, in the editing loop
// and in a signal's handler that gives the terminal back, so that no byte of an answer ever
// reaches the line or the shell, and no key typed meanwhile is lost or put out of its order.
//
// Each question is three: the size of the terminal's text (ESC [ 18 t, answered ESC [ 8 ;
// rows ; columns t where the terminal tells it; tmux 3.3 gives the columns first, and many
// terminals give nothing), what the terminal is at its simplest (ESC [ c, which every
// terminal answers ESC [ ? ... c, an answer no key sends), then where its cursor is (ESC [ 6
// n, answered ESC [ row ; column R). The terminal answers in order, the report right after
// the answer to ESC [ c, so a report counts only there: the same bytes anywhere else are a
// key (Ctrl-F3 at xterm sends ESC [ 1 ; 5 R). The size tells which size the report is for:
// tmux lays a pane out at each size of a drag at once, and tells the program of it only
// some time later.
//
// Its states:
// - no report awaited: every question answered (or forgotten); bytes are keys at once;
// - a report awaited: asked, and its time not yet passed: key bytes are kept, in order,
//   until the report comes (the screen is drawn again then) or its time passes; a report
//   for another size than the program knows leaves it awaited (AwaitAnotherResize) until
//   the next resize's question or the same time;
// - a report overdue: its time passed and the screen was drawn without it; keys go on at
//   once, and the report, when it comes, is read and dropped.
// While answers are still to come, bytes that may begin one are held: if what follows ends
// the answer, it is taken; if it cannot go on an answer, they were a key's (Ctrl-Right is
// ESC [ 1 ; 5 C); if nothing more comes in its own time (LateReportMilliseconds from its last
// byte), the answer stalled and is dropped. No byte of an answer is ever a key.
// Reports answer questions in order: only the one for the last question asked tells where
// the cursor is now; one for an earlier question, or one that comes overdue, is dropped.
// With the first resize's question the terminal is also asked what it is (ESC [ > c); its
// answer (ESC [ > number ; ... c) comes before the others of that question.
// Keys are kept in a store of fixed size, and no byte is taken without room for it: a reader
// that finds no room leaves the byte with the terminal (IsRoomForTerminalByte).
// It touches no device and reads no clock: times are given by the caller.
#pragma once

#include <cstddef>

#include "editor/resize_decision.h"

// The question after a resize: the terminal's size, the answer every terminal gives, then the
// cursor's place.
constexpr char CursorQuestion[] = "\x1b[18t\x1b[c\x1b[6n";
// The question of what the terminal is, asked once, just before a CursorQuestion.
constexpr char TerminalNameQuestion[] = "\x1b[>c";

// Where the bytes read so far stand in an answer: a report of the cursor's place (ESC [ row ;
// column R), the terminal's size (ESC [ 8 ; number ; number t), the answer every terminal
// gives (ESC [ ? ... c), or the answer to what the terminal is (ESC [ > number ; ... c).
enum TerminalAnswerPlace {
    NotInAnswer,
    AnswerEscape,
    AnswerBracket,
    ReportRow,
    ReportSemicolon,
    ReportColumn,
    CursorReported,
    SizeSemicolon,
    SizeNumber,
    SizeReported,
    FirstAnswerText,
    FirstAnswerEnded,
    NameText,
    NameReported,
};

enum CursorReportState { NoReportAwaited, ReportAwaited, ReportOverdue };

enum CursorReportOutcome {
    NoReportOutcome,  // nothing new
    ReportCame,       // the report for the last question came: draw from where it says
    ReportMissed,     // it did not come in time, or too many keys waited: draw without it
};

struct CursorReportExchange {
    CursorReportState state;
    size_t asked;       // questions asked in the run
    size_t answered;    // and answered or forgotten, the oldest first
    bool reportNext;    // the oldest unanswered question's first answer came: its report is next
    long long askedAt;  // when the last question was asked, in milliseconds
    char answer[32];    // bytes read that begin an answer, if they are
    size_t answerLength;
    TerminalAnswerPlace place;    // where they stand in it
    char keys[4096];              // key bytes not yet taken, in the order they came
    size_t keysTaken;             // from the start of keys
    size_t keysKept;              // to the end of those kept
    CursorReportOutcome outcome;  // what became of the last question, not yet taken
    unsigned row, column;         // where its report put the cursor, from 1
    unsigned reportSize[2];       // the size the terminal gave with it, as it gave it; 0 0: none
    unsigned sizeAnswered[2];     // the size the oldest question unanswered had for an answer
    TerminalResizing terminal;    // what reports and the terminal's name showed of it
    bool nameAnswered;            // the question of what it is had its own answer
};

// How long keys wait for the report before the screen is drawn without it.
constexpr long long CursorReportMilliseconds = 500;
// How long a report may be late and still be read and dropped before the terminal is given
// back (the line or the run ends, the program stops): after that the terminal is taken for
// one that does not answer, and the questions are forgotten. An answer begun waits as long
// for each of its bytes.
constexpr long long LateReportMilliseconds = 1000;

void StartCursorReportExchange(CursorReportExchange *exchange);

// The question (CursorQuestion) has been sent, at time now.
void AskForCursorReport(CursorReportExchange *exchange, long long now);

// The question of what the terminal is has been sent, just before the next CursorQuestion.
void AskForTerminalName(CursorReportExchange *exchange);

// Whether a byte more can be taken: a reader that finds no room leaves it with the terminal.
bool IsRoomForTerminalByte(const CursorReportExchange *exchange);

// One byte the terminal sent, when there is room for it.
void TakeTerminalByte(CursorReportExchange *exchange, unsigned char byte);

// What became of the last question since this was last asked; for ReportCame, the row and
// column the report gave.
CursorReportOutcome TakeReportOutcome(CursorReportExchange *exchange, unsigned *row,
                                      unsigned *column);

// Whether the last report taken is for a terminal of that size, as far as the terminal told
// (either way round): true where it gave no size.
bool IsReportForSize(const CursorReportExchange *exchange, size_t columns, size_t rows);

// The last report came for another size than the one the program knows, which the system is
// still to tell: keys wait on, without a question asked, until the next resize asks again or
// the report's time passes.
void AwaitAnotherResize(CursorReportExchange *exchange);

// The next key byte, in order, when keys may go on (no report is awaited).
bool TakeKeyByte(CursorReportExchange *exchange, unsigned char *byte);

// Whether TakeKeyByte has a key to give.
bool AreKeysReady(const CursorReportExchange *exchange);

// Whether a report is awaited: asked, and its time not yet passed.
bool IsReportAwaited(const CursorReportExchange *exchange);

// The milliseconds from now until the report's time passes while one is awaited, else -1.
// An answer begun waits for its rest in its own time instead (IsReportUnfinished).
long long MillisecondsUntilReportDue(const CursorReportExchange *exchange, long long now);

// The report did not come in time (or is no longer wanted: the screen was drawn afresh):
// keys go on, and the report is dropped when it comes.
void GiveUpAwaitedReport(CursorReportExchange *exchange);

// Whether bytes read begin what may be an answer and wait for its rest, for as long as
// LateReportMilliseconds from the last of them.
bool IsReportUnfinished(const CursorReportExchange *exchange);

// No more came of those bytes in time: an answer that stalled, dropped.
void EndUnfinishedReport(CursorReportExchange *exchange);

// Whether an answer is still to come, which must be read before the terminal is given back;
// the milliseconds left for it from now (0 once it is too late to wait for; for an answer
// begun, LateReportMilliseconds, asked again after each of its bytes).
bool IsReportOutstanding(const CursorReportExchange *exchange);
long long MillisecondsLeftForLateReport(const CursorReportExchange *exchange, long long now);

// The answers still to come are not waited for any longer: the terminal does not answer.
void ForgetOutstandingReports(CursorReportExchange *exchange);

// What a reader of the answers still to come does next, or why it stopped.
enum AnswersRead {
    AnswerAwaited,   // a byte of one is waited for
    AnswersAllCame,  // none is still to come
    AnswersTooLate,  // their time passed, or the terminal could not be read
    AnswersNoRoom,   // the keys read before them fill the store: they are still to come
};

// What a reader of the answers still to come does next, at time now: AnswerAwaited, with the
// milliseconds to wait at most for the next byte; else why it stops there. No byte past the
// last answer is read, none without room for it, and none once their time has passed.
AnswersRead NextAnswerToRead(const CursorReportExchange *exchange, long long now,
                             long long *milliseconds);

// Reads what the terminal is still to answer, a byte a call of readByte, into the exchange,
// until the last answer still to come is in: never a byte past it, which stays with the
// terminal for whoever reads next, and none without room for it. The keys read before it are
// kept. readByte waits at most milliseconds for a byte and reads it: 1; 0 when a signal came
// first; -1 when none came in time or the terminal cannot be read. now is the clock. A signal's
// handler reads the terminal's answers through it; the editing loop reads them by the same
// rules a byte a step, as its wait for the answers still to come.
AnswersRead ReadAnswersStillToCome(CursorReportExchange *exchange,
                                   long (*readByte)(char *byte, long long milliseconds),
                                   long long (*now)());

// The exchange about the terminal's cursor: reports told apart from keys, byte by byte.
#include "editor/cursor_report.h"

#include <cstring>

void StartCursorReportExchange(CursorReportExchange *exchange)
{
    *exchange = CursorReportExchange{};
}

void AskForTerminalName(CursorReportExchange *exchange)
{
    exchange->terminal.nameAsked = true;
    exchange->nameAwaited = true;
    exchange->reportsBeforeName = exchange->unanswered;
}

void AskForCursorReport(CursorReportExchange *exchange, long long now)
{
    ++exchange->unanswered;
    exchange->askedAt = now;
    exchange->state = ReportAwaited;
}

static void KeepKeyByte(CursorReportExchange *exchange, char byte)
{
    if (exchange->keysKept == sizeof exchange->keys && exchange->keysTaken > 0) {
        exchange->keysKept -= exchange->keysTaken;
        memmove(exchange->keys, exchange->keys + exchange->keysTaken, exchange->keysKept);
        exchange->keysTaken = 0;
    }
    if (exchange->keysKept < sizeof exchange->keys)
        exchange->keys[exchange->keysKept++] = byte;
    // The keys must not wait beyond the room for them; what a broken report leaves always
    // finds room after that.
    if (exchange->keysKept + sizeof exchange->report > sizeof exchange->keys)
        GiveUpAwaitedReport(exchange);
}

static void KeepUnfinishedReportAsKeys(CursorReportExchange *exchange)
{
    for (size_t i = 0; i < exchange->reportLength; ++i)
        KeepKeyByte(exchange, exchange->report[i]);
    exchange->reportLength = 0;
    exchange->place = NotInReport;
}

static bool IsDigit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// The place byte takes the bytes read of a report to, NotInReport where it cannot go on them:
// the terminal's name is taken only while it is awaited, and no report beyond the room for it.
static TerminalReportPlace PlaceAfter(const CursorReportExchange *exchange, char byte)
{
    if (exchange->unanswered == 0 || exchange->reportLength + 1 >= sizeof exchange->report)
        return NotInReport;
    TerminalReportPlace place = NextTerminalReportPlace(exchange->place, byte);
    return place == ReportName && !exchange->nameAwaited ? NotInReport : place;
}

static unsigned ReadNumber(const char **digits)
{
    unsigned number = 0;
    for (; IsDigit(**digits); ++*digits)
        number = number * 10 + static_cast<unsigned>(**digits - '0');
    return number;
}

// A whole report came: it answers the oldest question unanswered.
static void TakeReport(CursorReportExchange *exchange)
{
    exchange->report[exchange->reportLength] = '\0';
    const char *digits = exchange->report + 2;
    unsigned row = ReadNumber(&digits);
    ++digits;
    unsigned column = ReadNumber(&digits);
    exchange->reportLength = 0;
    exchange->place = NotInReport;
    if (exchange->nameAwaited && exchange->reportsBeforeName > 0) {
        --exchange->reportsBeforeName;
    } else if (exchange->nameAwaited) {
        exchange->nameAwaited = false;  // answered the cursor, not the name: the Linux console
        exchange->terminal.named = TerminalCutsRows;
    }
    if (--exchange->unanswered > 0)
        return;  // an earlier question's: the cursor has moved since
    if (exchange->state == ReportAwaited) {
        exchange->outcome = ReportCame;
        exchange->row = row;
        exchange->column = column;
    }
    exchange->state = NoReportAwaited;
}

// The terminal's answer to what it is: the kind it names, as resize_decision.h tells.
static void TakeName(CursorReportExchange *exchange)
{
    exchange->report[exchange->reportLength] = '\0';
    const char *digits = exchange->report + 3;
    exchange->terminal.named = KindOfTerminalNamed(exchange->report[2], ReadNumber(&digits));
    exchange->nameAwaited = false;
    exchange->reportLength = 0;
    exchange->place = NotInReport;
}

void TakeTerminalByte(CursorReportExchange *exchange, unsigned char byte)
{
    char read = static_cast<char>(byte);
    TerminalReportPlace place = PlaceAfter(exchange, read);
    if (place == NotInReport) {
        KeepUnfinishedReportAsKeys(exchange);
        place = PlaceAfter(exchange, read);  // an Esc that may begin one
    }
    if (place == NotInReport) {
        KeepKeyByte(exchange, read);
        return;
    }
    exchange->report[exchange->reportLength++] = read;
    exchange->place = place;
    if (place == CursorReported)
        TakeReport(exchange);
    else if (place == NameReported)
        TakeName(exchange);
}

CursorReportOutcome TakeReportOutcome(CursorReportExchange *exchange, unsigned *row,
                                      unsigned *column)
{
    CursorReportOutcome outcome = exchange->outcome;
    exchange->outcome = NoReportOutcome;
    *row = exchange->row;
    *column = exchange->column;
    return outcome;
}

bool TakeKeyByte(CursorReportExchange *exchange, unsigned char *byte)
{
    if (exchange->state == ReportAwaited)
        return false;
    if (exchange->keysTaken == exchange->keysKept) {
        exchange->keysTaken = exchange->keysKept = 0;
        return false;
    }
    *byte = static_cast<unsigned char>(exchange->keys[exchange->keysTaken++]);
    return true;
}

bool AreKeysReady(const CursorReportExchange *exchange)
{
    return exchange->state != ReportAwaited && exchange->keysTaken < exchange->keysKept;
}

// The milliseconds from now until end, none once it has passed.
static long long MillisecondsUntil(long long end, long long now)
{
    return end > now ? end - now : 0;
}

long long MillisecondsUntilReportDue(const CursorReportExchange *exchange, long long now)
{
    if (exchange->state != ReportAwaited)
        return -1;
    return MillisecondsUntil(exchange->askedAt + CursorReportMilliseconds, now);
}

void GiveUpAwaitedReport(CursorReportExchange *exchange)
{
    if (exchange->state != ReportAwaited)
        return;
    exchange->state = ReportOverdue;
    exchange->outcome = ReportMissed;
}

bool IsReportUnfinished(const CursorReportExchange *exchange)
{
    return exchange->reportLength > 0;
}

void EndUnfinishedReport(CursorReportExchange *exchange)
{
    KeepUnfinishedReportAsKeys(exchange);
}

bool IsReportOutstanding(const CursorReportExchange *exchange)
{
    return exchange->unanswered > 0;
}

long long MillisecondsLeftForLateReport(const CursorReportExchange *exchange, long long now)
{
    return MillisecondsUntil(exchange->askedAt + LateReportMilliseconds, now);
}

void ForgetOutstandingReports(CursorReportExchange *exchange)
{
    GiveUpAwaitedReport(exchange);
    exchange->unanswered = 0;
    exchange->nameAwaited = false;
    KeepUnfinishedReportAsKeys(exchange);
    exchange->state = NoReportAwaited;
}

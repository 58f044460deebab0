// The exchange about the terminal's cursor: answers told apart from keys, byte by byte.
#include "editor/cursor_report.h"

#include <cstring>

void StartCursorReportExchange(CursorReportExchange *exchange)
{
    *exchange = CursorReportExchange{};
}

void AskForTerminalName(CursorReportExchange *exchange)
{
    exchange->terminal.nameQuestion = exchange->asked + 1;
}

void AskForCursorReport(CursorReportExchange *exchange, long long now)
{
    ++exchange->asked;
    exchange->askedAt = now;
    exchange->state = ReportAwaited;
}

bool IsReportOutstanding(const CursorReportExchange *exchange)
{
    return exchange->answered < exchange->asked;
}

static size_t KeysWaiting(const CursorReportExchange *exchange)
{
    return exchange->keysKept - exchange->keysTaken;
}

// Room for a byte, and for the bytes of an answer begun, which may turn out to be a key's.
bool IsRoomForTerminalByte(const CursorReportExchange *exchange)
{
    return KeysWaiting(exchange) + sizeof exchange->answer < sizeof exchange->keys;
}

static void KeepKeyByte(CursorReportExchange *exchange, char byte)
{
    if (exchange->keysKept == sizeof exchange->keys) {
        exchange->keysKept -= exchange->keysTaken;
        memmove(exchange->keys, exchange->keys + exchange->keysTaken, exchange->keysKept);
        exchange->keysTaken = 0;
    }
    if (exchange->keysKept < sizeof exchange->keys)  // always, for a byte there was room for
        exchange->keys[exchange->keysKept++] = byte;
    // Keys wait no longer than there is room for them: the report is given up, and they go on.
    if (!IsRoomForTerminalByte(exchange))
        GiveUpAwaitedReport(exchange);
}

static void ForgetAnswerBegun(CursorReportExchange *exchange)
{
    exchange->answerLength = 0;
    exchange->place = NotInAnswer;
}

// The bytes held as the start of an answer could not go on as one: a key's sequence.
static void KeepAnswerBegunAsKeys(CursorReportExchange *exchange)
{
    for (size_t i = 0; i < exchange->answerLength; ++i)
        KeepKeyByte(exchange, exchange->answer[i]);
    ForgetAnswerBegun(exchange);
}

static bool IsDigit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// The place after byte; NotInAnswer where byte cannot go on from place (one that ended
// included).
static TerminalAnswerPlace NextAnswerPlace(TerminalAnswerPlace place, char byte)
{
    bool digit = IsDigit(byte);
    switch (place) {
    case AnswerEscape:
        return byte == '[' ? AnswerBracket : NotInAnswer;
    case AnswerBracket:
        return digit         ? ReportRow
               : byte == '?' ? FirstAnswerText
               : byte == '>' ? NameText
                             : NotInAnswer;
    case ReportRow:
        return digit ? ReportRow : byte == ';' ? ReportSemicolon : NotInAnswer;
    case ReportSemicolon:
        return digit ? ReportColumn : NotInAnswer;
    case ReportColumn:
        return digit         ? ReportColumn
               : byte == 'R' ? CursorReported
               : byte == ';' ? SizeSemicolon
                             : NotInAnswer;
    case SizeSemicolon:
        return digit ? SizeNumber : NotInAnswer;
    case SizeNumber:
        return digit ? SizeNumber : byte == 't' ? SizeReported : NotInAnswer;
    case FirstAnswerText:
        return digit || byte == ';' ? FirstAnswerText
               : byte == 'c'        ? FirstAnswerEnded
                                    : NotInAnswer;
    case NameText:
        return digit || byte == ';' ? NameText : byte == 'c' ? NameReported : NotInAnswer;
    default:
        return byte == '\x1b' ? AnswerEscape : NotInAnswer;
    }
}

// The place byte takes the bytes held to, NotInAnswer where it cannot go on them: nothing is
// an answer while none is to come, and none goes beyond the room for it.
static TerminalAnswerPlace PlaceAfter(const CursorReportExchange *exchange, char byte)
{
    if (!IsReportOutstanding(exchange) || exchange->answerLength + 1 >= sizeof exchange->answer)
        return NotInAnswer;
    return NextAnswerPlace(exchange->place, byte);
}

// The first count numbers of the answer held, parted by semicolons, from its byte from on
// (its first digit); the answer is forgotten.
static void TakeAnswerNumbers(CursorReportExchange *exchange, size_t from, unsigned *numbers,
                              size_t count)
{
    const char *digits = exchange->answer + from;
    const char *end = exchange->answer + exchange->answerLength;
    for (size_t i = 0; i < count; ++i) {
        numbers[i] = 0;
        for (; digits < end && IsDigit(*digits); ++digits)
            numbers[i] = numbers[i] * 10 + static_cast<unsigned>(*digits - '0');
        if (digits < end)
            ++digits;  // the semicolon, or the final byte
    }
    ForgetAnswerBegun(exchange);
}

// The report right after its question's first answer: it answers the oldest question.
static void TakeReport(CursorReportExchange *exchange)
{
    unsigned place[2];  // row, column
    TakeAnswerNumbers(exchange, 2, place, 2);
    exchange->reportNext = false;
    unsigned size[2] = {exchange->sizeAnswered[0], exchange->sizeAnswered[1]};
    exchange->sizeAnswered[0] = exchange->sizeAnswered[1] = 0;
    TerminalResizing *terminal = &exchange->terminal;
    if (++exchange->answered == terminal->nameQuestion && !exchange->nameAnswered)
        terminal->named = TerminalCutsRows;  // no answer to what it is: the Linux console, st
    if (IsReportOutstanding(exchange))
        return;  // an earlier question's: the cursor has moved since
    if (exchange->state == ReportAwaited) {
        exchange->outcome = ReportCame;
        exchange->row = place[0];
        exchange->column = place[1];
        exchange->reportSize[0] = size[0];
        exchange->reportSize[1] = size[1];
    }
    exchange->state = NoReportAwaited;
}

// The terminal's answer to what it is, for the question it was asked with: the kind it
// names, as resize_decision.h tells. Some give the short answer of ESC [ c to both
// questions (st): no answer to this one, then.
static void TakeName(CursorReportExchange *exchange)
{
    unsigned number;
    TakeAnswerNumbers(exchange, 3, &number, 1);
    TerminalResizing *terminal = &exchange->terminal;
    if (exchange->answered + 1 == terminal->nameQuestion) {
        terminal->named = KindOfTerminalNamed('>', number);
        exchange->nameAnswered = true;
    }
}

// The terminal's size, for the oldest question unanswered: kept for its report.
static void TakeSize(CursorReportExchange *exchange)
{
    unsigned numbers[3];  // 8 for the text's size in characters, the only one asked; the size
    TakeAnswerNumbers(exchange, 2, numbers, 3);
    if (numbers[0] == 8) {
        exchange->sizeAnswered[0] = numbers[1];
        exchange->sizeAnswered[1] = numbers[2];
    }
}

// A whole answer came: what it answers, or a key that looked like one.
static void TakeAnswer(CursorReportExchange *exchange)
{
    if (exchange->place == FirstAnswerEnded) {
        exchange->reportNext = true;
        ForgetAnswerBegun(exchange);
    } else if (exchange->place == NameReported) {
        TakeName(exchange);
    } else if (exchange->place == SizeReported) {
        TakeSize(exchange);
    } else if (exchange->reportNext) {
        TakeReport(exchange);
    } else {
        KeepAnswerBegunAsKeys(exchange);  // not after its first answer: Ctrl-F3 and the like
    }
}

void TakeTerminalByte(CursorReportExchange *exchange, unsigned char byte)
{
    char read = static_cast<char>(byte);
    TerminalAnswerPlace place = PlaceAfter(exchange, read);
    if (place == NotInAnswer) {
        KeepAnswerBegunAsKeys(exchange);
        place = PlaceAfter(exchange, read);  // an Esc that may begin one
    }
    if (place == NotInAnswer) {
        KeepKeyByte(exchange, read);
        return;
    }
    exchange->answer[exchange->answerLength++] = read;
    exchange->place = place;
    if (place == CursorReported || place == FirstAnswerEnded || place == NameReported ||
        place == SizeReported)
        TakeAnswer(exchange);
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

bool IsReportForSize(const CursorReportExchange *exchange, size_t columns, size_t rows)
{
    size_t first = exchange->reportSize[0], second = exchange->reportSize[1];
    if (first == 0 && second == 0)
        return true;
    return (first == rows && second == columns) || (first == columns && second == rows);
}

void AwaitAnotherResize(CursorReportExchange *exchange)
{
    exchange->outcome = NoReportOutcome;
    exchange->state = ReportAwaited;  // until the same deadline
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

bool IsReportAwaited(const CursorReportExchange *exchange)
{
    return exchange->state == ReportAwaited;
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
    return exchange->answerLength > 0;
}

void EndUnfinishedReport(CursorReportExchange *exchange)
{
    ForgetAnswerBegun(exchange);
}

// An answer begun has its own time: the caller asks again after each byte of it.
long long MillisecondsLeftForLateReport(const CursorReportExchange *exchange, long long now)
{
    if (IsReportUnfinished(exchange))
        return LateReportMilliseconds;
    return MillisecondsUntil(exchange->askedAt + LateReportMilliseconds, now);
}

void ForgetOutstandingReports(CursorReportExchange *exchange)
{
    GiveUpAwaitedReport(exchange);
    exchange->answered = exchange->asked;
    exchange->reportNext = false;
    ForgetAnswerBegun(exchange);
    exchange->state = NoReportAwaited;
}

AnswersRead NextAnswerToRead(const CursorReportExchange *exchange, long long now,
                             long long *milliseconds)
{
    if (!IsReportOutstanding(exchange))
        return AnswersAllCame;
    if (!IsRoomForTerminalByte(exchange))
        return AnswersNoRoom;
    *milliseconds = MillisecondsLeftForLateReport(exchange, now);
    return *milliseconds > 0 ? AnswerAwaited : AnswersTooLate;
}

AnswersRead ReadAnswersStillToCome(CursorReportExchange *exchange,
                                   long (*readByte)(char *byte, long long milliseconds),
                                   long long (*now)())
{
    AnswersRead next;
    long long left = 0;
    while ((next = NextAnswerToRead(exchange, now(), &left)) == AnswerAwaited) {
        char byte;
        long count = readByte(&byte, left);
        if (count < 0)
            return AnswersTooLate;  // after a signal (0), an answer begun waits afresh
        if (count == 1)
            TakeTerminalByte(exchange, static_cast<unsigned char>(byte));
    }
    return next;
}

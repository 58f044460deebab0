// Unit tests of the console and text routines.
#include <gtest/gtest.h>

#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif
#include <termios.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include <string>
#include <vector>

#include "tests/memory_streams.h"
#include "tests/test_support.h"
#include "drill/build_settings.h"
#include "drill/drill.h"
#include "console/console.h"
#include "text/text_utils.h"

namespace {

// Runs the text and console routines on fixed inputs and compares the results with tables written
// by hand or with what snprintf gives for the same numbers. Memory and pipe input share one table
// of lines and the loop in ReadAllLines, so both must split the input alike. Terminal input has
// its own table and a counted loop, since an open terminal gives no end of input to stop at. The
// tables are constant and each test sets up its own streams and buffers, so the tests may run in
// any order.
struct TrimCase {
    const char *input;
    const char *leading;   // after TrimLeadingWhitespace
    const char *trailing;  // after TrimTrailingWhitespace
    const char *both;      // after TrimWhitespace
};

// The literals of the last row are split because a hex escape takes in every hex digit after it:
// written together, \x1fa would be one escape instead of the byte 0x1f and the letter a.
const TrimCase TrimCases[] = {
    {"", "", "", ""},
    {"word", "word", "word", "word"},
    {"   ", "", "", ""},                               // blanks alone
    {" \t word\r", "word\r", " \t word", "word"},      // blanks, tab, final carriage return
    {"\v\f\n x y \n", "x y \n", "\v\f\n x y", "x y"},  // all six white-space characters
    {"two  inner   blanks", "two  inner   blanks", "two  inner   blanks", "two  inner   blanks"},
    {"\xa0word\xa0", "\xa0word\xa0", "\xa0word\xa0", "\xa0word\xa0"},  // 160 is no white space
    {"\x1f"
     "a\x1c",
     "\x1f"
     "a\x1c",
     "\x1f"
     "a\x1c",
     "\x1f"
     "a\x1c"},  // nor are other controls
};

TEST(Trimming, StripsOnlyTheSixWhiteSpaceCharactersAtTheEnds)
{
    for (const TrimCase &c : TrimCases) {
        // Each routine works in place, so each gets its own copy. The string objects keep their
        // old length afterwards, which is why the results are compared as C strings, up to the
        // first zero byte.
        std::string leading = c.input, trailing = c.input, both = c.input;
        TrimLeadingWhitespace(leading.data());
        TrimTrailingWhitespace(trailing.data());
        TrimWhitespace(both.data());
        EXPECT_STREQ(leading.c_str(), c.leading) << ShowInvisible(c.input);
        EXPECT_STREQ(trailing.c_str(), c.trailing) << ShowInvisible(c.input);
        EXPECT_STREQ(both.c_str(), c.both) << ShowInvisible(c.input);
    }
}

// A string that follows white space of another, as GOTO's argument follows its blank:
// trimming stops at the string's own start.
TEST(Trimming, NeverLooksBeforeTheString)
{
    char line[] = "GOTO \t  ";
    TrimTrailingWhitespace(line + 5);
    EXPECT_EQ(std::string(line, sizeof line), std::string("GOTO \0  \0", sizeof line));
}

TEST(UpperCasing, ChangesOnlyTheLettersAToZ)
{
    const struct {
        const char *input, *expected;
    } cases[] = {
        {"Lecture 1, verse 1", "LECTURE 1, VERSE 1"},
        {"", ""},
        {"az AZ `{@[", "AZ AZ `{@["},              // the neighbours of the letters stay
        {"caf\xe9 \xe0\xff", "CAF\xe9 \xe0\xff"},  // bytes of 128 and above stay
        {"0123456789,.;:", "0123456789,.;:"},
    };
    for (const auto &c : cases) {
        std::string text = c.input;
        ConvertToUpperCase(text.data());
        EXPECT_STREQ(text.c_str(), c.expected) << ShowInvisible(c.input);
    }
}

// Every byte value, at every place of a string, among neighbours that lie just outside
// and just inside a to z.
TEST(UpperCasing, JudgesEachByteAloneWhereverItStands)
{
    // The last three bytes matter as well: 0xe1 and 0xfa are a and z with the top bit set, so a
    // conversion that ignored that bit would change them. The length of 19 used below gives two
    // groups of eight bytes and a rest of three.
    const std::string neighbours = "`az{@AZ[\x80\xe1\xfa\xff";
    // Zero is left out because it would end the text before its remaining bytes were converted.
    for (int value = 1; value < 256; ++value)
        for (size_t place = 0; place < 19; ++place) {
            std::string text;
            for (size_t i = 0; i < 19; ++i)
                text += i == place ? static_cast<char>(value) : neighbours[i % neighbours.size()];
            std::string expected = text;
            for (char &byte : expected)
                if (byte >= 'a' && byte <= 'z')
                    byte = static_cast<char>(byte - 'a' + 'A');
            ConvertToUpperCase(text.data());
            ASSERT_EQ(text, expected) << "byte " << value << " at " << place;
        }
}

// Reads lines until end of input; each element is a line as the buffer held it.
std::vector<std::string> ReadAllLines(InputStream *stream, size_t size)
{
    std::vector<std::string> lines;
    std::vector<char> buffer(size);
    // The bound makes a reader that never reports an end fail the comparison instead of hanging
    // the test. End of input and a failed read both leave the loop, so callers cannot tell them
    // apart here.
    for (int guard = 0; guard < 100; ++guard) {
        // Filling the buffer before each call removes the zero byte of the previous line, so the
        // check below can only find one that this call wrote.
        std::fill(buffer.begin(), buffer.end(), 'X');
        if (ReadConsoleLine(stream, buffer.data(), size) != LineRead)
            break;
        EXPECT_NE(std::find(buffer.begin(), buffer.end(), '\0'), buffer.end());
        lines.emplace_back(buffer.data());
    }
    return lines;
}

std::vector<std::string> ReadAllLinesFromMemory(const std::string &input, size_t size)
{
    // Copied by range and passed with its size, so that a zero byte within the input counts as
    // data and does not cut it short.
    std::vector<char> bytes(input.begin(), input.end());
    InputStream stream;
    SetUpMemoryInputStream(&stream, bytes.data(), bytes.size());
    return ReadAllLines(&stream, size);
}

struct LineCase {
    const char *what;
    // A std::string, because some inputs hold a zero byte; those are built with an explicit
    // length, as in 8 for "ab\0cd\ne\n".
    std::string input;
    size_t size;
    std::vector<std::string> lines;
};

// The lengths lie around a buffer of 1024, which holds 1023 characters and the final zero. These
// strings must stay above the tables that copy them, since objects at this level are initialised
// in the order of their definition.
const std::string Long2000(2000, 'a');
const std::string Long1023(1023, 'b');
const std::string Long1022(1022, 'c');

// The newline is not stored but does need room. After 1022 characters it is taken as the 1023rd,
// so the next line is "z"; after 1023 it no longer fits and comes back as an empty line. In the
// same way "xyz\n" with size 2 gives x, y, z and then "".
const LineCase PipedLineCases[] = {
    {"empty input has no line", "", 1024, {}},
    {"an empty line", "\n", 1024, {""}},
    {"a last line without a newline is a line", "one\ntwo", 1024, {"one", "two"}},
    {"a carriage return is kept", "a\r\n\rb\n", 1024, {"a\r", "\rb"}},
    {"2000 characters: 1023, then 977",
     Long2000 + "\n",
     1024,
     {Long2000.substr(0, 1023), Long2000.substr(1023)}},
    {"exactly 1023 characters leave the newline for the next line",
     Long1023 + "\nz\n",
     1024,
     {Long1023, "", "z"}},
    {"1022 characters and the newline make one line", Long1022 + "\nz\n", 1024, {Long1022, "z"}},
    {"a zero byte ends the line; its rest is the next",
     std::string("ab\0cd\ne\n", 8),
     1024,
     {"ab", "cd", "e"}},
    {"size 2 keeps one character", "xyz\n", 2, {"x", "y", "z", ""}},
    {"bytes of 128 and above and controls are plain characters",
     "\x80\xff\x01\x7f\n",
     1024,
     {"\x80\xff\x01\x7f"}},
};

TEST(ReadConsoleLine, FromAPipeKeepsAtMostSizeLessOneAndLeavesTheRestForTheNextLine)
{
    for (const LineCase &c : PipedLineCases)
        EXPECT_EQ(ReadAllLinesFromMemory(c.input, c.size), c.lines) << c.what;
}

// The same lines through a pipe and a stream buffer of a few bytes, so that lines, the
// newline after a cut and a zero byte each arrive in several fetches or at a fetch's edge.
TEST(ReadConsoleLine, FromAPipeReadsTheSameLinesWhateverTheFetchesHold)
{
    for (const LineCase &c : PipedLineCases)
        for (size_t fetch : {1, 2, 3, 7}) {
            int pipeEnds[2];
            ASSERT_EQ(pipe(pipeEnds), 0);
            // The whole input is written before anything reads, which works only while it fits in
            // the pipe's own buffer; a much longer case would block here for ever. The longest now
            // is 2001 bytes.
            ASSERT_EQ(write(pipeEnds[1], c.input.data(), c.input.size()),
                      static_cast<ssize_t>(c.input.size()));
            // Without this close the pipe would still have a writer, and the read after the last
            // line would wait instead of reporting end of input.
            close(pipeEnds[1]);
            std::vector<char> storage(fetch);
            InputStream stream;
            SetUpInputStream(&stream, pipeEnds[0], false, storage.data(), fetch, nullptr,
                             ReadPlainly);
            EXPECT_EQ(ReadAllLines(&stream, c.size), c.lines) << c.what << ", fetches of " << fetch;
            close(pipeEnds[0]);
        }
}

// Here lines leaves out the "next" that the test types after each input. Compared with the pipe
// cases, 2000 characters give one line instead of two, and no empty line follows exactly 1023.
const LineCase TerminalLineCases[] = {
    {"the fetched rest of a cut line is dropped",
     Long2000 + "\n",
     1024,
     {Long2000.substr(0, 1023)}},
    {"the rest after a zero byte is dropped", std::string("ab\0cd\n", 6), 1024, {"ab"}},
    {"an empty line", "\n", 1024, {""}},
    {"exactly 1023 characters: the newline goes with the discard",
     Long1023 + "\n",
     1024,
     {Long1023}},
};

TEST(ReadConsoleLine, AtATerminalDropsOnlyWhatTheStreamFetchedOfTheLine)
{
    for (const LineCase &c : TerminalLineCases) {
        int master, slave;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        termios modes;
        tcgetattr(slave, &modes);
        // Echo goes off before anything is typed, because the terminal would otherwise send the
        // characters back to the master side, which nothing here reads. Line mode stays on, so one
        // read returns no more than one line and "next" is not fetched along with the line before
        // it.
        modes.c_lflag &= ~ECHO;
        tcsetattr(slave, TCSANOW, &modes);
        // Two lines typed ahead: the second must survive the first line's discards.
        std::string typed = c.input + "next\n";
        ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        // Larger than the longest typed line of 2001 bytes, so a single fetch can hold all of a
        // line that is cut.
        std::vector<char> storage(4096);
        InputStream stream;
        SetUpInputStream(&stream, slave, true, storage.data(), storage.size(), nullptr,
                         ReadPlainly);
        std::vector<char> buffer(c.size);
        std::vector<std::string> lines;
        // One call more than c.lines has entries, for "next". A further call would block, since
        // the master is still open and nothing more is typed.
        for (size_t i = 0; i <= c.lines.size(); ++i) {
            ASSERT_EQ(ReadConsoleLine(&stream, buffer.data(), c.size), LineRead) << c.what;
            lines.emplace_back(buffer.data());
        }
        std::vector<std::string> expected = c.lines;
        expected.push_back("next");
        EXPECT_EQ(lines, expected) << c.what;
        close(slave);
        close(master);
    }
}

TEST(ReadConsoleLine, ReportsAFailedReadApartFromEndOfInput)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // With no writer and nothing written, the first read meets end of input at once.
    close(pipeEnds[1]);
    char storage[64];
    InputStream stream;
    SetUpInputStream(&stream, pipeEnds[0], false, storage, sizeof storage, nullptr, ReadPlainly);
    char buffer[16];
    EXPECT_EQ(ReadConsoleLine(&stream, buffer, sizeof buffer), LineAtEndOfInput);
    close(pipeEnds[0]);

    // Uses the number of the descriptor just closed, so the read fails with EBADF. No descriptor
    // may be opened in between, as it could be given the same number.
    SetUpInputStream(&stream, pipeEnds[0], false, storage, sizeof storage, nullptr,
                     ReadPlainly);  // now closed
    EXPECT_EQ(ReadConsoleLine(&stream, buffer, sizeof buffer), LineReadFailed);
    EXPECT_EQ(stream.error, EBADF);
    EXPECT_STREQ(buffer, "");
}

// The record of what the terminal shows holds 4095 bytes. A record of that many bytes
// drops all that was there before, so each case starts from a known record.
const size_t ShownRoom = 4095;

std::string Repeated(char byte, size_t count)
{
    return std::string(count, byte) + "\n";
}

TEST(ShownText, DropsTheOldestWholeLinesAndNoMoreWhenItIsFull)
{
    // Four lines that fill the record: 1001, 1001, 1001 and 1092 bytes.
    const std::string full =
        Repeated('a', 1000) + Repeated('b', 1000) + Repeated('c', 1000) + Repeated('d', 1091);
    ASSERT_EQ(full.size(), ShownRoom);
    const struct {
        const char *what;
        std::string before;  // recorded after the full record
        std::string added;
        std::string shown;
    } cases[] = {
        {"room for the addition: nothing is dropped", "", "", full},
        {"one byte more drops the first line", "", "e", full.substr(1001) + "e"},
        {"two bytes more drop the first line", "", "e\n", full.substr(1001) + "e\n"},
        {"exactly the first line's bytes more drop the first line alone", "",
         std::string(1001, 'e'), full.substr(1001) + std::string(1001, 'e')},
        {"one byte more than the first line drops two", "", std::string(1002, 'e'),
         full.substr(2002) + std::string(1002, 'e')},
        {"bytes beyond the room keep their last 4095 alone", "",
         std::string(905, 'f') + std::string(ShownRoom, 'e'), std::string(ShownRoom, 'e')},
        {"one byte beyond the room", "", "f" + std::string(ShownRoom, 'e'),
         std::string(ShownRoom, 'e')},
        // The 3000 bytes of the first addition leave the full record's newlines beyond
        // what is shown; none of them ends the line that is dropped after it.
        {"no line end in what is shown: all of it is dropped", std::string(3000, 'z'),
         std::string(1200, 'w'), std::string(1200, 'w')},
    };
    for (const auto &c : cases) {
        RecordShownText(full.data(), full.size());
        ASSERT_EQ(std::string(TextShownOnTerminal()), full) << c.what;
        RecordShownText(c.before.data(), c.before.size());
        RecordShownText(c.added.data(), c.added.size());
        std::string shown = TextShownOnTerminal();
        EXPECT_EQ(shown.size(), c.shown.size()) << c.what;
        EXPECT_TRUE(shown == c.shown) << c.what;  // 4 KiB each: the sizes say enough
    }
}

// What ReportFailure writes to standard error for the message and ENOENT.
std::string ReportOf(const std::string &message)
{
    BeginCapturingStandardError();
    ReportFailure(message.c_str(), ENOENT);
    return EndCapturingStandardError();
}

TEST(FailureReport, IsOneLineOfAtMost512BytesEndedByANewline)
{
    const std::string description = strerror(ENOENT);
    const struct {
        const char *what;
        std::string message, report;
    } cases[] = {
        {"message, colon, blank, description", "Unable to read standard input",
         "Unable to read standard input: " + description + "\n"},
        {"a long message is cut to 511 bytes and a newline", std::string(600, 'm'),
         std::string(511, 'm') + "\n"},
        {"a cut in the description", std::string(500, 'm'),
         (std::string(500, 'm') + ": " + description).substr(0, 511) + "\n"},
        {"a line of exactly 512 bytes with its newline is whole",
         std::string(511 - 2 - description.size(), 'm'),
         std::string(511 - 2 - description.size(), 'm') + ": " + description + "\n"},
        {"a cut just after a newline of the message's own still ends in one",
         std::string(510, 'm') + "\n" + std::string(20, 'm'), std::string(510, 'm') + "\n\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportOf(c.message), c.report) << c.what;
}

std::string BannerFor(double version, int year)
{
    char buffer[256];
    OutputStream output;
    SetUpMemoryOutputStream(&output, buffer, sizeof buffer);
    PrintTitleBanner(&output, "T", version, year);
    EXPECT_EQ(output.error, 0);
    // Taking the length from the stream's count needs no final zero, and a stray zero byte in the
    // banner would show up as a difference.
    return std::string(buffer, output.used);
}

TEST(TitleBanner, IsTwoLinesAndAnEmptyOne)
{
    EXPECT_EQ(BannerFor(1.07, 2003), std::string("To HIS Glory \"T\". Version 1.07\n") +
                                         RightsNoticeLeadIn + "2003" + RightsNoticeClose + "\n\n");
    const std::string firstLine = "To HIS Glory \"T\". Version 2.50\n";
    EXPECT_EQ(BannerFor(2.5, 2003).substr(0, firstLine.size()), firstLine);
}

TEST(TitleBanner, FormatsItsNumbersAsPrintfWould)
{
    // There are more versions than years, so the years start again: 1.005 at index 6 goes with
    // 2003. Width 4 is a minimum: 42 becomes two blanks and "42", while 12345 keeps its five
    // digits.
    const double versions[] = {1.07, 2.5, 0.07, 0, 10.5, 99.99, 1.005, 123456.78, -1.5, 0.004};
    const int years[] = {2003, 42, 0, 12345, -5, 7};
    for (size_t i = 0; i < std::size(versions); ++i) {
        char version[64], year[64];
        snprintf(version, sizeof version, "%4.2lf", versions[i]);
        snprintf(year, sizeof year, "%4d", years[i % std::size(years)]);
        std::string expected = std::string("To HIS Glory \"T\". Version ") + version + "\n" +
                               RightsNoticeLeadIn + year + RightsNoticeClose + "\n\n";
        EXPECT_EQ(BannerFor(versions[i], years[i % std::size(years)]), expected);
    }
}

std::string FormattedByPrintf(double value, int decimals, int width)
{
    // Large enough for the longest result: the greatest double has 309 digits before the point,
    // which with a sign, the point and 20 decimals makes 331 characters.
    char text[512];
    snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

std::string FormattedByHand(double value, int decimals, size_t width)
{
    char text[512];
    FormatFixedPoint(value, decimals, width, text, sizeof text);
    return text;
}

TEST(FixedPointFormat, AgreesWithPrintfOnTiesRoundingAndTheEdgesOfDouble)
{
    const double values[] = {
        0.125,
        1.125,
        0.375,
        2.5,
        0.5,
        1.5,  // exact ties: half to even
        4503599627370495.5,
        4503599627370496.5,  // ties where a single bit is cut off: 2 to the 52nd and above
        8589934591.5,        // a tie rounded up through a carry out of a whole 32 bits
        0.12500000000000003,
        0.37500000000000006,
        0.12499999999999999,  // a tie missed by the least bit, above and below
        1.006,
        0.999,
        2.345,
        9.995,
        99.995,  // just above a half: up
        1.005,
        2.675,
        0.015,  // just below a half: down
        -0.5,
        -0.001,
        -0.0,
        -0.125,
        -0.999,  // between -1 and 0
        0.0,
        1e-300,
        4.9e-324,
        2.2250738585072014e-308,  // the smallest there are
        1e15,
        9007199254740993.0,
        1e22,
        1e300,
        1.7976931348623157e308,
        -1.7976931348623157e308,
        HUGE_VAL,
        -HUGE_VAL,
        NAN,
        -NAN,
    };
    for (double value : values)
        for (int decimals : {0, 1, 2, 3, 20})
            for (int width : {0, 4, 12})
                EXPECT_EQ(FormattedByHand(value, decimals, width),
                          FormattedByPrintf(value, decimals, width))
                    << "%" << width << "." << decimals << "f of " << value;
}

TEST(FixedPointFormat, CutsWhatFindsNoRoomAndAlwaysEndsInAZeroByte)
{
    const struct {
        size_t size;
        const char *text;
    } cases[] = {{1, ""}, {2, "1"}, {4, "123"}, {7, "123.45"}, {8, "123.45"}};
    for (const auto &c : cases) {
        char text[8];
        memset(text, 'x', sizeof text);
        FormatFixedPoint(123.45, 2, 0, text, c.size);
        EXPECT_STREQ(text, c.text) << "size " << c.size;
    }
}

// Decimals outside 0 to 20 are taken as the nearer of the two.
TEST(FixedPointFormat, TakesAtMostTwentyDecimalsAndNoFewerThanNone)
{
    for (int decimals : {21, 25})
        EXPECT_EQ(FormattedByHand(0.1, decimals, 0), FormattedByPrintf(0.1, 20, 0)) << decimals;
    for (int decimals : {-1, -7})
        EXPECT_EQ(FormattedByHand(2.5, decimals, 0), FormattedByPrintf(2.5, 0, 0)) << decimals;
}

TEST(FixedPointFormat, AgreesWithPrintfOnRandomDoubles)
{
    uint64_t state = 0x9e3779b97f4a7c15u;  // splitmix64: the same values every run
    for (int i = 0; i < 20000; ++i) {
        state += 0x9e3779b97f4a7c15u;
        uint64_t bits = state;
        bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9u;
        bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebu;
        bits ^= bits >> 31;
        double value;
        if (i % 2 == 0) {
            // Copying the bits reaches infinities, NaNs and subnormal numbers as well, which
            // converting the integer to a double would not.
            memcpy(&value, &bits, sizeof value);  // any double at all
        } else {
            value = static_cast<double>(bits % 100000000) / 1000.0;  // near hundredths
        }
        // Taken from the same bits as the value. For odd i, a remainder of 12347 gives 12.347 and,
        // because 5 divides 100000000, also 12347 % 5 = 2 decimals, so the text is "12.35".
        int decimals = static_cast<int>(bits % 5);
        // Stops at the first difference; the bits in the message identify the double exactly,
        // which its printed decimals might not.
        ASSERT_EQ(FormattedByHand(value, decimals, 4), FormattedByPrintf(value, decimals, 4))
            << "%4." << decimals << "f of the double with bits " << std::hex << bits;
    }
}

}  // namespace

// Unit tests of the key decoder: bytes in, named keys out, and the function keys of the
// common terminal families taken from their terminfo entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/key_decoder.h"
#include "editor/line_editor.h"
#include "tests/screen_model.h"
#include "tests/test_support.h"

namespace {

// DecodeAll looks a key up here by its number, so the names stand in the order of the key names in
// editor/key_decoder.h, and a key added there needs its name at the same place here. DecodeAll
// skips NoKey before the lookup, so "-" only holds a place.
const char *const KeyNames[] = {
    "-",         "typed",         "Left",      "Right",  "WordLeft", "WordRight",
    "Home",      "End",           "Backspace", "Delete", "CtrlD",    "KillToStart",
    "KillToEnd", "KillBlankWord", "KillWord",  "Redraw", "Enter",
};

// The keys the bytes decode to, a word each, NoKey left out: "typed:x".
std::string DecodeAll(const std::string &bytes, KeyDecoder *decoder)
{
    // An empty result means that no byte gave a key. The decoder is the caller's and keeps its
    // state between calls, so a sequence may begin in one call and go on in the next.
    std::string keys;
    for (char byte : bytes) {
        // The cast matters where char is signed: without it the byte 0xff would be passed as -1,
        // not 255.
        DecodedKey key = DecodeKeyByte(decoder, static_cast<unsigned char>(byte));
        if (key.name == NoKey)
            continue;
        keys += keys.empty() ? "" : " ";
        keys += KeyNames[key.name];
        // The other keys are told by name alone; a typed byte needs its value shown to tell
        // "typed:a" from "typed:\x00".
        if (key.name == TypedByte)
            keys += ":" + ShowInvisible(std::string(1, static_cast<char>(key.byte)));
    }
    return keys;
}

std::string Decode(const std::string &bytes)
{
    // A new decoder for each call keeps a sequence left open by one case from reaching the next.
    // An open sequence adds no word to the result, so several cases end in a "z" that comes out as
    // typed only if the sequence before it has ended.
    KeyDecoder decoder;
    StartKeyDecoder(&decoder);
    return DecodeAll(bytes, &decoder);
}

TEST(KeyDecoder, BytesDecodeToNamedKeys)
{
    // The bytes are a std::string because a case may hold a zero byte, and such a case gives its
    // length. Where b, B, f or F follows an Esc, the literal is split, since \x1b would otherwise
    // take the letter as one more hex digit.
    const struct {
        const char *what;
        std::string bytes;
        const char *keys;
    } cases[] = {
        {"printable bytes are typed", "a1 ", "typed:a typed:1 typed: "},
        {"control keys bound to actions", "\x01\x02\x04\x05\x06\x08\x0b\x0c\x15\x17\x7f",
         "Home Left CtrlD End Right Backspace KillToEnd Redraw KillToStart KillBlankWord "
         "Backspace"},
        {"CR and LF are Enter", "\r\n", "Enter Enter"},
        {"the terminal's discard, reprint and quoting keys do nothing", "\x0f\x12\x16", ""},
        {"other control bytes are typed", std::string("\x00\x07\t", 3),
         "typed:\\x00 typed:\\x07 typed:\\t"},
        {"arrows, CSI and SS3", "\x1b[C\x1b[D\x1bOC\x1bOD", "Right Left Right Left"},
        {"Up and Down do nothing", "\x1b[A\x1b[B\x1bOA\x1bOB", ""},
        {"Ctrl-, Alt- and the older Ctrl-arrows", "\x1b[1;5C\x1b[1;3D\x1b[5C\x1bOc\x1bOd",
         "WordRight WordLeft WordRight WordRight WordLeft"},
        {"Shift-arrows move as the arrows do", "\x1b[1;2C\x1b[c\x1b[d", "Right Right Left"},
        {"Home and End in every form", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         "Home End Home End Home End Home End"},
        {"Delete, modified as well", "\x1b[3~\x1b[3;5~\x1b[3^\x1b[3$",
         "Delete Delete Delete Delete"},
        {"Alt-B and Alt-F, with Shift too",
         "\x1b"
         "b\x1b"
         "B\x1b"
         "f\x1b"
         "F",
         "WordLeft WordLeft WordRight WordRight"},
        {"Alt-Backspace as Esc DEL and as Esc Ctrl-H", "\x1b\x7f\x1b\b", "KillWord KillWord"},
        {"Alt with any other control key does nothing", "\x1b\r\x1b\n\x1b\x01\x1b\x04\x1b\t", ""},
        {"Alt with another key does nothing", "\x1bx\x1b.\x1b\xc3\xa9", ""},
        // A stray continuation byte typed after each shows where the character ended.
        {"Alt with a character of two, three or four bytes takes that character whole",
         "\x1b\xc2\x80\xa9\x1b\xdf\xbf\xa9\x1b\xe0\xa0\x80\xa9\x1b\xef\xbf\xbf\xa9"
         "\x1b\xf0\x90\x80\x80\xa9\x1b\xf4\x8f\xbf\xbf\xa9",
         "typed:\\xa9 typed:\\xa9 typed:\\xa9 typed:\\xa9 typed:\\xa9 typed:\\xa9"},
        {"Alt with a byte that begins no character takes that byte alone",
         "\x1b\x80\xa9\x1b\xc1\xa9", "typed:\\xa9 typed:\\xa9"},
        {"Esc Esc: the second begins a sequence", "\x1b\x1b[D", "Left"},
        {"a byte that cannot go on cuts a sequence short and counts", "\x1b[1\x7f\x1b[1\xff",
         "Backspace typed:\\xff"},
        {"the Linux console's F1 to F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[Ez", "typed:z"},
        {"a cursor report's bytes are no key", "\x1b[12;40R", ""},
        {"a report with no parameters or one is none", "\x1b[R\x1b[5R", ""},
        {"a sequence too long to keep is swallowed whole", "\x1b[" + std::string(60, '1') + "Cz",
         "typed:z"},
        {"rxvt's $ ends only a sequence of digits, kept or not",
         "\x1b[" + std::string(60, '1') + ";$5Dz\x1b[" + std::string(60, '1') + "$z",
         "typed:z typed:z"},
        {"parameters not numbers do nothing", "\x1b[?25h\x1b[>1;2cz", "typed:z"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Decode(c.bytes), c.keys) << c.what << ": " << ShowInvisible(c.bytes);
}

TEST(KeyDecoder, AnUnfinishedSequenceEndsWhenTheCallerSaysSo)
{
    // Each case stops inside a sequence. Sent without a break, "\x1b[D" is Left; with the sequence
    // ended after the Esc, the same "[D" is two typed bytes.
    const struct {
        std::string before, after;
        const char *keys;  // of the bytes after
    } cases[] = {
        {"\x1b", "[D", "typed:[ typed:D"},    {"\x1b[", "D", "typed:D"},
        {"\x1b[1;", "5D", "typed:5 typed:D"}, {"\x1b\xe2\x82", "\xac", "typed:\\xac"},
        {"\x1b[[", "A", "typed:A"},
    };
    for (const auto &c : cases) {
        KeyDecoder decoder;
        StartKeyDecoder(&decoder);
        // The bytes before must give no key of their own, and the next check shows that the
        // decoder is still waiting for more.
        EXPECT_EQ(DecodeAll(c.before, &decoder), "") << ShowInvisible(c.before);
        EXPECT_TRUE(IsInEscapeSequence(&decoder)) << ShowInvisible(c.before);
        EndUnfinishedSequence(&decoder);
        EXPECT_FALSE(IsInEscapeSequence(&decoder));
        // The same decoder goes on here. Decode would start a fresh one and could not show whether
        // anything of the ended sequence was left behind.
        EXPECT_EQ(DecodeAll(c.after, &decoder), c.keys) << ShowInvisible(c.before + c.after);
    }
}

// A terminfo string capability's value as bytes: \E, ^X, \^, \\, \, and octal escapes.
std::string TerminfoBytes(const std::string &value)
{
    std::string bytes;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '^' && i + 1 < value.size()) {
            // The low five bits of the character make the control byte: for ^[ that is 0x5b & 0x1f
            // = 0x1b, which is Esc. A caret at the very end has nothing to join with and is kept
            // as it is.
            bytes += static_cast<char>(value[++i] & 0x1f);
        } else if (c != '\\' || i + 1 == value.size()) {
            // A backslash that ends the value is taken here too, so the branches below can count
            // on a character after it.
            bytes += c;
        } else if (value[i + 1] == 'E' || value[i + 1] == 'e') {
            bytes += '\x1b';
            ++i;
        } else if (value[i + 1] >= '0' && value[i + 1] <= '7') {
            // At most three octal digits are read: \177 gives 1, then 15, then 127. A fourth digit
            // is an ordinary character, and i is left on the last digit read for the outer loop to
            // step past.
            int code = 0;
            for (int digits = 0;
                 digits < 3 && i + 1 < value.size() && value[i + 1] >= '0' && value[i + 1] <= '7';
                 ++digits)
                code = code * 8 + (value[++i] - '0');
            bytes += static_cast<char>(code);
        } else {
            bytes += value[++i];
        }
    }
    return bytes;
}

// The function keys (kf1, kf2, ...) a terminfo entry names, as infocmp (ncurses-bin) shows
// it from the system's terminal database.
std::vector<std::pair<std::string, std::string>> FunctionKeysOf(const char *terminal)
{
    std::vector<std::pair<std::string, std::string>> keys;
    // The option -1 puts each capability on a row of its own, which the loop below relies on. With
    // the error output dropped, an unknown terminal just gives an empty list, and the caller's
    // count of keys reports it.
    std::string command = std::string("infocmp -1 -x ") + terminal + " 2>/dev/null";
    FILE *output = popen(command.c_str(), "r");
    if (output == nullptr)
        return keys;
    char row[512];
    while (fgets(row, sizeof row, output) != nullptr) {
        std::string text = row;
        size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text.compare(start, 2, "kf") != 0)
            continue;
        // The last comma ends the capability, since the value may hold an escaped one. In a tab
        // followed by "kf1=\EOP," start is 1, equals 4 and end 9, so the name is "kf1" and the
        // value "\EOP", which becomes Esc O P.
        size_t equals = text.find('='), end = text.rfind(',');
        if (equals == std::string::npos || end == std::string::npos || end < equals ||
            equals == start + 2 || text.find_first_not_of("0123456789", start + 2) != equals)
            continue;  // not kf and a number (kfnd is Find)
        keys.push_back({text.substr(start, equals - start),
                        TerminfoBytes(text.substr(equals + 1, end - equals - 1))});
    }
    pclose(output);
    return keys;
}

// Every function key of each family does nothing: decoded whole, it leaves nothing behind
// and the key after it is itself; typed between two letters, the line holds the letters.
TEST(KeyDecoder, EveryFunctionKeyOfTheCommonTerminalsDoesNothing)
{
    const char *const terminals[] = {"xterm", "linux", "rxvt", "rxvt-unicode", "screen", "tmux"};
    for (const char *terminal : terminals) {
        auto keys = FunctionKeysOf(terminal);
        // Without this lower bound, a missing infocmp or entry would give no keys and the loop
        // below would pass without checking anything.
        ASSERT_GE(keys.size(), 12u) << terminal << ": no terminfo entry (infocmp, ncurses-base)";
        for (const auto &[name, bytes] : keys) {
            // A sequence that ended too early would add words before "typed:z", and one still open
            // would swallow the z.
            std::string decoded = Decode(bytes + "z");
            EXPECT_EQ(decoded, "typed:z") << terminal << " " << name << " " << ShowInvisible(bytes);
            // The editor is given this buffer to hold its text, so the buffer is declared first
            // and outlives it. Both are new for each key, and the function that takes the screen
            // output drops it, as only the line is checked.
            std::string line(20, '\0');
            LineEditor editor;
            StartLineEditor(&editor, line.data(), line.size(), "", 80, 24, StartedReports(),
                            [](const char *, size_t) {});
            // The letter before the key shows an unwanted edit or move: a Backspace would leave
            // "b", and a Left would make it "ba".
            for (char key : "a" + bytes + "b")
                EditLineWithKey(&editor, static_cast<unsigned char>(key));
            EXPECT_EQ(std::string(editor.line.bytes, editor.line.length), "ab")
                << terminal << " " << name;
        }
    }
}

}  // namespace

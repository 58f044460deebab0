// The key decoder: control keys, Alt and escape sequences to named keys, by tables.
#include "editor/key_decoder.h"

#include "editor/edited_line.h"

enum DecoderState { PlainKeys, AfterEscape, InSequence, InLinuxFunctionKey, InAltCharacter };

struct KeyBinding {
    unsigned char key;
    KeyName name;
};

// Control keys not listed are typed into the line, as the terminal keeps them.
const KeyBinding ControlKeyBindings[] = {
    {'A' - '@', HomeKey},   {'B' - '@', LeftKey},
    {'D' - '@', CtrlDKey},  {'E' - '@', EndKey},
    {'F' - '@', RightKey},  {'H' - '@', BackspaceKey},
    {'J' - '@', EnterKey},  {'K' - '@', KillToEndKey},
    {'L' - '@', RedrawKey}, {'M' - '@', EnterKey},
    {'O' - '@', NoKey},  // the terminal's own discard, reprint and quoting keys
    {'R' - '@', NoKey},     {'U' - '@', KillToStartKey},
    {'V' - '@', NoKey},     {'W' - '@', KillBlankWordKey},
    {0x7f, BackspaceKey},
};

// Esc and a key, as a terminal sends Alt with that key; Alt-Shift as readline takes it.
// Alt with a control key not listed does nothing.
const KeyBinding AltKeyBindings[] = {
    {'b', WordLeftKey},  {'B', WordLeftKey},  {'f', WordRightKey},
    {'F', WordRightKey}, {0x7f, KillWordKey}, {'H' - '@', KillWordKey},
};

struct SequenceBinding {
    char introducer;  // ESC [ or ESC O
    char final;       // the sequence's last byte
    unsigned number;  // its first parameter: which key, for the ~ sequences
    KeyName name;     // and with Ctrl or Alt held
    KeyName withControl;
};

// Sequences not listed (Up, Down, the function keys, Insert, Page Up and Down, ...) do
// nothing.
const SequenceBinding SequenceBindings[] = {
    {'[', 'C', 1, RightKey, WordRightKey},
    {'[', 'D', 1, LeftKey, WordLeftKey},
    {'[', 'c', 1, RightKey, RightKey},  // rxvt's Shift-Right and Shift-Left
    {'[', 'd', 1, LeftKey, LeftKey},
    {'O', 'C', 1, RightKey, WordRightKey},
    {'O', 'D', 1, LeftKey, WordLeftKey},
    {'O', 'c', 1, WordRightKey, WordRightKey},  // rxvt's Ctrl-Right and Ctrl-Left
    {'O', 'd', 1, WordLeftKey, WordLeftKey},
    {'[', 'H', 1, HomeKey, HomeKey},
    {'[', 'F', 1, EndKey, EndKey},
    {'O', 'H', 1, HomeKey, HomeKey},
    {'O', 'F', 1, EndKey, EndKey},
    {'[', '~', 1, HomeKey, HomeKey},
    {'[', '~', 7, HomeKey, HomeKey},
    {'[', '~', 4, EndKey, EndKey},
    {'[', '~', 8, EndKey, EndKey},
    {'[', '~', 3, DeleteKey, DeleteKey},
};

template <size_t Count>
static const KeyBinding *FindKeyBinding(const KeyBinding (&bindings)[Count], unsigned char key)
{
    for (const KeyBinding &binding : bindings)
        if (binding.key == key)
            return &binding;
    return nullptr;
}

static DecodedKey Named(KeyName name)
{
    return {name, 0};
}

// Reads up to two numeric parameters below 1000; false for any other kind of parameter.
static bool ReadParameters(const KeyDecoder *decoder, unsigned numbers[2], size_t *count)
{
    numbers[0] = numbers[1] = 0;
    *count = decoder->sequenceLength > 0 ? 1 : 0;
    for (size_t i = 0; i < decoder->sequenceLength; ++i) {
        char byte = decoder->sequence[i];
        if (byte == ';' && *count < 2) {
            ++*count;
            continue;
        }
        unsigned *number = &numbers[*count - 1];
        if (byte < '0' || byte > '9' || *number > 99)
            return false;
        *number = *number * 10 + static_cast<unsigned>(byte - '0');
    }
    return true;
}

// The key a finished sequence names: ESC [ or ESC O, parameters, final byte.
static DecodedKey DecodeSequence(const KeyDecoder *decoder, char final)
{
    unsigned numbers[2];
    size_t count = 0;
    if (!ReadParameters(decoder, numbers, &count))
        return Named(NoKey);
    unsigned number = numbers[0], modifier = count == 2 ? numbers[1] : 1;
    if (count < 2 && (final == '^' || final == '@' || final == '$')) {  // rxvt's modifiers
        modifier = final == '^' ? 5 : final == '@' ? 6 : 2;
        final = '~';
    } else if (final != '~' && count == 1 && number != 1) {
        modifier = number;  // the older ESC [ 5 D of Ctrl-Left
        number = 1;
    }
    if (final != '~' && number == 0)
        number = 1;
    bool withControl = modifier >= 2 && ((modifier - 1) & 6) != 0;  // Alt 2, Ctrl 4
    for (const SequenceBinding &binding : SequenceBindings)
        if (binding.introducer == decoder->introducer && binding.final == final &&
            binding.number == number)
            return Named(withControl ? binding.withControl : binding.name);
    return Named(NoKey);
}

// rxvt ends the sequences of its Shift-modified keys with $ (ESC [ 2 3 $ for Shift-F11),
// where other terminals send $ only inside a sequence.
static bool EndsRxvtShiftSequence(const KeyDecoder *decoder, unsigned char byte)
{
    return byte == '$' && decoder->introducer == '[' && decoder->sequenceLength > 0 &&
           decoder->sequenceOfDigits;
}

// The length of the UTF-8 character a byte typed with Alt begins.
static size_t LengthAfterLead(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
}

static DecodedKey DecodeAfterEscape(KeyDecoder *decoder, unsigned char byte)
{
    if (byte == '[' || byte == 'O') {
        decoder->state = InSequence;
        decoder->introducer = static_cast<char>(byte);
        decoder->sequenceLength = 0;
        decoder->sequenceTooLong = false;
        decoder->sequenceOfDigits = true;
    } else if (byte >= 0x80) {
        decoder->altBytesLeft = LengthAfterLead(byte) - 1;
        decoder->state = decoder->altBytesLeft > 0 ? InAltCharacter : PlainKeys;
    } else {
        const KeyBinding *binding = FindKeyBinding(AltKeyBindings, byte);
        return Named(binding != nullptr ? binding->name : NoKey);
    }
    return Named(NoKey);
}

// A byte inside ESC [ or ESC O: a parameter or intermediate byte, or the final one.
static DecodedKey DecodeInSequence(KeyDecoder *decoder, unsigned char byte)
{
    if (byte == '[' && decoder->introducer == '[' && decoder->sequenceLength == 0) {
        decoder->state = InLinuxFunctionKey;  // ESC [ [ A to ESC [ [ E: F1 to F5
        return Named(NoKey);
    }
    if (byte >= 0x20 && byte < 0x40 && !EndsRxvtShiftSequence(decoder, byte)) {
        decoder->state = InSequence;
        decoder->sequenceOfDigits = decoder->sequenceOfDigits && byte >= '0' && byte <= '9';
        if (decoder->sequenceLength < sizeof decoder->sequence)
            decoder->sequence[decoder->sequenceLength++] = static_cast<char>(byte);
        else
            decoder->sequenceTooLong = true;
        return Named(NoKey);
    }
    if (decoder->sequenceTooLong)
        return Named(NoKey);
    return DecodeSequence(decoder, static_cast<char>(byte));
}

// Whether the byte can go on from the state: else it cuts the sequence short.
static bool ContinuesSequence(int state, unsigned char byte)
{
    if (state == AfterEscape)
        return byte != 0x1b;
    if (state == InAltCharacter)
        return (byte & 0xC0) == 0x80;
    return byte >= 0x20 && byte <= 0x7e;
}

static DecodedKey DecodePlainByte(KeyDecoder *decoder, unsigned char byte)
{
    if (byte == 0x1b) {
        decoder->state = AfterEscape;
        return Named(NoKey);
    }
    const KeyBinding *binding =
        IsControlByte(byte) ? FindKeyBinding(ControlKeyBindings, byte) : nullptr;
    if (binding != nullptr)
        return Named(binding->name);
    return {TypedByte, byte};
}

DecodedKey DecodeKeyByte(KeyDecoder *decoder, unsigned char byte)
{
    int state = decoder->state;
    decoder->state = PlainKeys;
    if (state == PlainKeys || !ContinuesSequence(state, byte))
        return DecodePlainByte(decoder, byte);
    if (state == AfterEscape)
        return DecodeAfterEscape(decoder, byte);
    if (state == InAltCharacter) {
        decoder->state = --decoder->altBytesLeft > 0 ? InAltCharacter : PlainKeys;
        return Named(NoKey);
    }
    if (state == InLinuxFunctionKey)
        return Named(NoKey);
    return DecodeInSequence(decoder, byte);
}

void StartKeyDecoder(KeyDecoder *decoder)
{
    *decoder = KeyDecoder{};
}

bool IsInEscapeSequence(const KeyDecoder *decoder)
{
    return decoder->state != PlainKeys;
}

void EndUnfinishedSequence(KeyDecoder *decoder)
{
    decoder->state = PlainKeys;
}

#!/usr/bin/env python3
"""The drill at a terminal emulator that does not rewrap what it shows when it is resized
(pyte, which cuts rows as xterm, st and the Linux console do): after each resize the prompt
stands whole and the line typed so far is drawn once, at the new width, the banner above
them is left as the terminal cut it, and the answer is judged whole. The terminal answers
the program's question of where its cursor is (ESC [ 6 n), as xterm does, or, in the cases
marked so, never answers. And the drill at a screen that rewraps the rows above its
cursor's and cuts the cursor's row, as konsole does, resized in steps after a wrong answer:
no line of the dialogue is lost. Every wait has a deadline; the program is killed if the
test fails."""
import collections
import ctypes
import fcntl
import multiprocessing
import os
import pty
import re
import select
import signal
import struct
import sys
import termios
import time

import pyte


def read_expected_dialogue():
    """The dialogue the tests expect, from expected_dialogue.txt beside this file (its format
    is told there): the entries by name, and the rows as (label, description, text)."""
    entries, rows = {}, []
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected_dialogue.txt")
    with open(path, encoding="utf-8") as file:
        for line in file:
            if not line.strip() or line.startswith("#"):
                continue
            name = line.split(" ", 1)[0]
            texts = [re.sub(r"\\(.)", lambda m: "\n" if m.group(1) == "n" else m.group(1), text)
                     for text in re.findall(r'"((?:[^"\\]|\\.)*)"', line)]
            if name == "row" and len(texts) == 3:
                rows.append(tuple(texts))
            elif name != "row" and len(texts) == 1:
                entries[name] = texts[0]
            else:
                raise ValueError("%s: a line of neither form: %s" % (path, line))
    return entries, rows


DEADLINE_SECONDS = 20
ENTRIES, ROWS = read_expected_dialogue()


def dialogue_text(name, **values):
    """An entry's text, each {name} in it replaced by the value given or that entry's text."""
    return re.sub(r"\{([a-z-]+)\}", lambda m: values[m.group(1)] if m.group(1) in values
                  else dialogue_text(m.group(1), **values), ENTRIES[name])


LABEL, DESCRIPTION, ROW0 = ROWS[0]
PROMPT = dialogue_text("prompt", label=LABEL, description=DESCRIPTION).rstrip("\n")
LINE = ROW0 + "x" * 60
MARKER = "-" * 45 + "^"
VERDICT = dialogue_text("wrong", marker=MARKER, label=LABEL, description=DESCRIPTION, text=ROW0)
VERDICT_END = VERDICT.rstrip("\n").split("\n")[-1]

# Start width, then the widths the terminal is resized to while the line is typed, and
# whether it answers the question of where its cursor is. Without an answer the program
# draws as if the terminal did what erases least, which for a narrower terminal is what
# pyte does.
CASES = [(80, [50], True), (50, [100], True), (80, [30, 70], True), (100, [46, 120], True),
         (80, [50], False), (100, [46], False)]
# The first resize after a wrong answer, an answer typed under the prompt again: start
# width, new width, the answer, and whether the prompt's line above the answer is drawn
# again whole. The program does not yet know that the terminal cuts rather than rewraps;
# the rows above are left as the terminal cut them, none erased. A short answer leaves the
# prompt's first row where it was either way, and its line is left as cut. At half the
# width, an answer of two rows with the cursor in the left half is where the cursor's
# report fits both kinds: the terminal's silence, asked what it is, tells the program that
# it cuts, and the line above the answer is drawn again whole at the new width.
# A terminal that answers what it is with a number that terminals of both kinds give (PuTTY,
# urxvt, mlterm, xterm set to be a VT340, VT220 or VT100) tells nothing: at half the width,
# 79 letters put the cursor where either kind would, and the program takes the kind that
# moves up fewer rows, which here is right, and would at worst leave a copy of a row.
AFTER_WRONG_ANSWER = [(80, 40, "zzz", False, None), (80, 25, "zzz", False, None),
                      (80, 40, "z" * 85, True, None),
                      (80, 40, "z" * 79, True, "\x1b[>0;136;0c"),   # PuTTY
                      (80, 40, "z" * 79, True, "\x1b[>85;95;0c"),   # urxvt
                      (80, 40, "z" * 79, True, "\x1b[>24;279;0c"),  # mlterm
                      (80, 40, "z" * 79, True, "\x1b[>19;390;0c"),  # xterm -ti vt340
                      (80, 40, "z" * 79, True, "\x1b[>1;390;0c"),   # xterm -ti vt220
                      (80, 40, "z" * 79, True, "\x1b[>0;390;0c")]   # xterm -ti vt100

# After a wrong answer, at a terminal that rewraps the rows above its cursor's row and cuts
# that row (KonsoleScreen, answering what it is as konsole does), resized through each width
# in turn with a line typed or none, a key typed after each resize: the widths, the line,
# how many of the resizes come before one whose report shows what the terminal does, and
# whether Home was pressed after the line (the keys typed go in at its start then). Until
# then, the report cannot tell such a terminal from one that cuts (the row the drawing stands
# on is not known at the first resize, and one that stays on the screen's last row is where
# a cut leaves it too), and the program takes the guess that moves up fewer rows: each such
# resize may leave a copy of the prompt and of the line's start above the new drawing, and
# none erases a line of the dialogue. A widening after a narrowing takes the cursor up with
# the rows above it, off the row a cut keeps: from that resize on, none leaves a copy. The
# prompt and the line stand whole below, each time.
KONSOLE_ANSWERS = ("\x1b[?62;1;4c", "\x1b[>1;115;0c")
KONSOLE_WIDTHS = [39, 23, 16, 80]
IN_STEPS_AFTER_WRONG_ANSWER = [
    (KONSOLE_WIDTHS, "", 3),
    (KONSOLE_WIDTHS, ROW0[:13], 3),
    (KONSOLE_WIDTHS, ROW0 + " xx", 3),                    # one row at 80, two at 39
    (KONSOLE_WIDTHS, (ROW0 + " " + ROW0)[:77], 3),        # ends in the last column at 39
    (KONSOLE_WIDTHS, ROW0 + " " + ROW0 + " xxxxxxx", 3),  # two rows at 80
    ([16, 80, 23, 39], ROW0 + " xx", 1),
    # Home pressed after the line: the cursor's row is the line's first, which every kind
    # leaves under the prompt, and the rows below it are cut
    (KONSOLE_WIDTHS, ROW0 + " xx", 0, True),
    (KONSOLE_WIDTHS, ROW0 + " " + ROW0 + " xxxxxxx", 0, True),
]

# The system calls in which a process sleeps until input comes, by machine: a read, a wait
# for a child, and a wait for input with no time limit, given as the argument that holds
# the limit and its value then (-1 for poll's milliseconds, 0 for a null pointer).
WAITS_FOR_INPUT = {
    "x86_64": {0: None, 61: None, 7: (2, -1), 271: (2, 0), 270: (4, 0), 23: (4, 0)},
    "aarch64": {63: None, 260: None, 73: (2, 0), 72: (4, 0)},
}
QUIET_SECONDS = 2


def is_waiting_for_input(pid):
    """Whether the process sleeps where only input wakes it, so that it shows nothing more
    until it is sent some; False where /proc cannot tell."""
    try:
        with open("/proc/%d/syscall" % pid) as file:
            fields = file.read().split()
    except OSError:
        return False
    calls = WAITS_FOR_INPUT.get(os.uname().machine, {})
    if len(fields) < 7 or not fields[0].isdigit() or int(fields[0]) not in calls:
        return False
    limit = calls[int(fields[0])]
    if limit is None:
        return True
    value = int(fields[1 + limit[0]], 16)
    return value & 0xffffffff == 0xffffffff if limit[1] == -1 else value == 0


def wrapped(text, width):
    """Rows of text as a terminal of that width shows it, trailing blanks dropped."""
    rows = []
    for line in text.split("\n"):
        rows += [line[i:i + width].rstrip() for i in range(0, max(len(line), 1), width)]
    return rows


def set_size(fd, columns, rows=24):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def start(program, columns):
    """The program on a new terminal of the given width, as the session's leader; with
    the terminal's modes as they were before it started."""
    master, slave = pty.openpty()
    set_size(slave, columns)
    modes = termios.tcgetattr(slave)
    pid = os.fork()
    if pid == 0:
        try:
            ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # dies with the test (Linux)
        except (AttributeError, OSError):
            pass
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.execv(program, [program])
    os.close(slave)
    return pid, master, modes


class KonsoleScreen(pyte.Screen):
    """A screen that resizes as konsole does: each run of rows above the cursor's row laid out
    again at the new width (a run that goes on into the cursor's row still does), the cursor's
    row and those below it cut; the cursor keeps its column within the new width and goes down
    or up with the rows above it. The rows gone above the screen are kept, as konsole keeps
    its history, and laid out again on their own (the screen's first rows that go on with the
    history's last line go into it first); none comes back from there. The same
    terminal as the line editor's screen model gives (RewrapAboveCursorScreenModel); the
    dialogue here is ASCII, so it leaves wide characters out. A row wraps where a character
    was written past its end, and wraps no more once cleared to its end; a clear from a row's
    first column ends the row above, as in that model."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.history = []  # the rows above the screen, each (its cells, whether it wraps)

    def draw(self, data):
        for char in data:
            if self.cursor.x == self.columns and pyte.modes.DECAWM in self.mode:
                self.buffer[self.cursor.y].wraps = True
            super().draw(char)

    def index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        if self.cursor.y == bottom and top == 0:
            self.history.append(self.row_of(0))
        super().index()

    def row_of(self, y):
        line = self.buffer[y]
        return [line[x] for x in range(self.columns)], getattr(line, "wraps", False)

    def end_wraps(self, first, last):
        for y in range(first, last):
            self.buffer[y].wraps = False

    def erase_in_line(self, how=0, private=False):
        super().erase_in_line(how, private)
        to_end = how != 1 or self.cursor.x == self.columns - 1
        if self.cursor.y > 0 and (self.cursor.x == 0 if how == 0 else how == 1 and to_end):
            self.end_wraps(self.cursor.y - 1, self.cursor.y)
        if to_end:
            self.end_wraps(self.cursor.y, self.cursor.y + 1)

    def erase_in_display(self, how=0, private=False):
        super().erase_in_display(how, private)
        if how == 0:
            self.end_wraps(self.cursor.y + 1, self.lines)
        elif how != 1:
            self.end_wraps(0, self.lines)

    def lay_out(self, rows, columns):
        """The runs of rows laid out at a width: the rows, each (its cells, whether it wraps)."""
        laid_out, run = [], []
        for index, (cells, wraps) in enumerate(rows):
            run += cells
            if wraps and index + 1 < len(rows):
                continue
            while not wraps and run and run[-1].data == " ":
                run.pop()
            pieces = [run[i:i + columns] for i in range(0, max(len(run), 1), columns)]
            laid_out += [(piece, True) for piece in pieces[:-1]] + [(pieces[-1], wraps)]
            run = []
        return laid_out

    def resize(self, lines=None, columns=None):
        lines, columns = lines or self.lines, columns or self.columns
        if (lines, columns) == (self.lines, self.columns):
            return
        # The screen's first rows that go on with a line of the history go into it first.
        history, first = self.history, 0
        while first < self.cursor.y and history and history[-1][1]:
            history, first = history + [self.row_of(first)], first + 1
        above = self.lay_out([self.row_of(y) for y in range(first, self.cursor.y)], columns)
        on_screen = min(len(above), lines - 1)
        self.history = self.lay_out(history, columns) if history else []
        self.history += above[:len(above) - on_screen]
        cut = [(cells[:columns], wraps) for cells, wraps in
               map(self.row_of, range(self.cursor.y, self.lines))]
        rows = (above[len(above) - on_screen:] + cut)[:lines]
        self.buffer.clear()
        for y, (cells, wraps) in enumerate(rows):
            line = self.buffer[y]
            for x, cell in enumerate(cells):
                line[x] = cell
            line.wraps = wraps
        self.lines, self.columns = lines, columns
        self.cursor.y = on_screen
        self.cursor.x = min(self.cursor.x, columns - 1)
        self.set_margins()
        self.dirty.update(range(lines))

    def lines_shown(self):
        """Every line of the history and the screen, its wrapped rows joined, the blanks at
        its end and the blank lines at the end left out."""
        joined, line = [], ""
        for cells, wraps in self.history + [self.row_of(y) for y in range(self.lines)]:
            line += "".join(cell.data for cell in cells)
            if not wraps:
                joined.append(line.rstrip())
                line = ""
        while joined and not joined[-1]:
            joined.pop()
        return joined


class Terminal:
    def __init__(self, program, columns, answers=True, name=None, screen=pyte.Screen):
        self.screen = screen(columns, 24)
        # Asked what it is, the terminal answers name; or, where name is a pair, its first to
        # ESC [ c and its second to ESC [ > c, which pyte reads as ESC [ c: the questions, in
        # the order they came, are read from the bytes before pyte takes them.
        self.questions, self.unread = collections.deque(), b""
        if name is not None:
            # the stream takes the screen's handlers as it is made
            self.screen.report_device_attributes = (
                lambda *args, **kwargs: os.write(self.master, self.name_answer(name)))
        self.stream = pyte.ByteStream(self.screen)
        self.pid, self.master, self.modes = start(program, columns)
        self.answered = 0  # the questions about the cursor answered
        if answers:
            self.screen.write_process_input = self.answer

    def name_answer(self, name):
        if isinstance(name, str):
            return name.encode()
        return name[1 if self.questions and self.questions.popleft() else 0].encode()

    def feed(self, data):
        self.unread += data
        end = 0
        for question in re.finditer(rb"\x1b\[(>?)0?c", self.unread):
            self.questions.append(question.group(1) == b">")
            end = question.end()
        escape = self.unread.rfind(b"\x1b", end)
        self.unread = self.unread[escape:] if escape >= 0 and len(self.unread) - escape < 4 \
            else b""
        self.stream.feed(data)

    def answer(self, data):
        self.answered += 1
        os.write(self.master, data.encode())

    def rows(self):
        rows = [row.rstrip() for row in self.screen.display]
        while rows and not rows[-1]:
            rows.pop()
        return rows

    def wait_for(self, look, what):
        """Reads the program's output until look finds what on the screen; fails once the
        program has ended, or has waited for input and shown nothing for QUIET_SECONDS."""
        deadline = time.monotonic() + DEADLINE_SECONDS
        quiet_since = time.monotonic()
        while not look(self.rows()):
            now = time.monotonic()
            if now > deadline:
                self.give_up(what, "the deadline of %d s passed" % DEADLINE_SECONDS)
            if select.select([self.master], [], [], min(deadline - now, 0.1))[0]:
                try:
                    self.feed(os.read(self.master, 65536))
                except OSError:
                    self.give_up(what, "its output ended; the program " + self.how_it_ended())
                quiet_since = time.monotonic()
            elif not is_waiting_for_input(self.pid):
                quiet_since = time.monotonic()
            elif time.monotonic() - quiet_since >= QUIET_SECONDS:
                self.give_up(what, "it waited for input, having shown nothing more for %d s"
                             % QUIET_SECONDS)

    def give_up(self, what, why):
        raise AssertionError("awaiting %s\n--- the screen shows instead:\n%s\n--- and then %s"
                             % (what, "\n".join(self.rows()), why))

    def how_it_ended(self):
        done, status = os.waitpid(self.pid, os.WNOHANG)
        if not done:
            return "has not ended"
        self.pid = None
        if os.WIFSIGNALED(status):
            return "was ended by signal %d" % os.WTERMSIG(status)
        return "exited with status %d" % os.WEXITSTATUS(status)

    def type(self, text):
        os.write(self.master, text.encode())

    def resize(self, columns):
        # As xterm does: rows cut at the new width, the cursor kept within it.
        self.screen.resize(24, columns)
        self.screen.cursor.x = min(self.screen.cursor.x, columns - 1)
        set_size(self.master, columns)

    def finish(self):
        deadline = time.monotonic() + DEADLINE_SECONDS
        while time.monotonic() < deadline:
            done, status = os.waitpid(self.pid, os.WNOHANG)
            if done:
                return status
            if select.select([self.master], [], [], 0.05)[0]:
                try:
                    self.feed(os.read(self.master, 65536))
                except OSError:
                    pass
        raise AssertionError("the program did not end")

    def kill(self):
        if self.pid is None:
            return
        try:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        except (ProcessLookupError, ChildProcessError):
            pass


def shows_prompt_and_line_once(rows, width, banner_rows=None):
    """The prompt and the line at the end of the screen, the line once, and the screen's first
    rows (the banner's) as they were, cut as the terminal cuts them."""
    expected = wrapped(PROMPT + "\n" + LINE, width)
    return (rows[-len(expected):] == expected and sum(row.count("x") for row in rows) == 60
            and (banner_rows is None or rows[:len(banner_rows)] == banner_rows))


def run_case(program, start_width, widths, answers):
    terminal = Terminal(program, start_width, answers)
    try:
        terminal.wait_for(lambda rows: wrapped(PROMPT, start_width)[-1] in rows,
                          "the prompt's last row %r" % wrapped(PROMPT, start_width)[-1])
        terminal.type(LINE)
        terminal.wait_for(lambda rows: shows_prompt_and_line_once(rows, start_width),
                          "the prompt and the line, as rows:\n" + "\n".join(
                              wrapped(PROMPT + "\n" + LINE, start_width)))
        banner_rows = terminal.rows()[:2]
        for width in widths:
            terminal.resize(width)
            banner_rows = [row[:width].rstrip() for row in banner_rows]
            terminal.wait_for(lambda rows: shows_prompt_and_line_once(rows, width, banner_rows),
                              "at width %d the banner's rows and the prompt and the line:\n%s"
                              % (width, "\n".join(banner_rows + ["..."]
                                                   + wrapped(PROMPT + "\n" + LINE, width))))
        width = widths[-1]
        terminal.type("y\n")
        terminal.wait_for(lambda rows: VERDICT_END in rows and wrapped(MARKER, width)[0] in rows,
                          "the verdict's rows %r and %r" % (wrapped(MARKER, width)[0], VERDICT_END))
        terminal.type("quit\n")
        status = terminal.finish()
        assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "exit status %d" % status
        assert termios.tcgetattr(terminal.master) == terminal.modes, "the modes changed"
    finally:
        terminal.kill()
        os.close(terminal.master)


def answer_wrongly(terminal, width):
    """Waits for the first prompt, answers it wrongly and waits for the prompt again."""
    terminal.wait_for(lambda rows: wrapped(PROMPT, width)[-1] in rows,
                      "the prompt's last row %r" % wrapped(PROMPT, width)[-1])
    terminal.type("y\n")
    terminal.wait_for(lambda rows: VERDICT_END in rows and rows[-1] == PROMPT,
                      "the verdict's last row %r, then the prompt again" % VERDICT_END)


def run_case_after_wrong_answer(program, start_width, width, answer, above_drawn, name):
    terminal = Terminal(program, start_width, name=name)
    try:
        answer_wrongly(terminal, start_width)
        terminal.type(answer)
        answer_rows = wrapped(answer, start_width)
        terminal.wait_for(lambda rows: rows[-len(answer_rows):] == answer_rows,
                          "the answer, as rows:\n" + "\n".join(answer_rows))
        rows = terminal.rows()[:-len(answer_rows)]
        expected = ([row[:width].rstrip() for row in rows[:-1]]
                    + (wrapped(rows[-1], width) if above_drawn else [rows[-1][:width].rstrip()])
                    + wrapped(answer + "q", width))
        answered = terminal.answered
        terminal.resize(width)
        terminal.wait_for(lambda rows: terminal.answered > answered,
                          "the question where the cursor is, after the resize")
        terminal.type("q")  # comes after the answer: shown once the resize is drawn
        terminal.wait_for(lambda rows: rows[-1] == expected[-1] and rows == expected,
                          "at width %d every row as the terminal cut it, then the answer "
                          "drawn again:\n%s" % (width, "\n".join(expected)))
        terminal.type("\x15quit\n")
        status = terminal.finish()
        assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "exit status %d" % status
    finally:
        terminal.kill()
        os.close(terminal.master)


def copies_and_dialogue(lines, dialogue, copied_from):
    """The lines beyond the dialogue's, or None where a line of the dialogue is missing or a
    line is neither one of the dialogue's, in order, nor the start of one of copied_from."""
    extra, matched = [], 0
    for line in lines:
        if matched < len(dialogue) and line == dialogue[matched]:
            matched += 1
        elif line and any(whole.startswith(line) for whole in copied_from):
            extra.append(line)
        else:
            return None
    return extra if matched == len(dialogue) else None


def run_case_in_steps(program, widths, typed, guessed, home=False):
    terminal = Terminal(program, 80, name=KONSOLE_ANSWERS, screen=KonsoleScreen)
    try:
        answer_wrongly(terminal, 80)
        line = typed
        terminal.type(line + ("\x01" if home else ""))
        terminal.wait_for(lambda rows: terminal.screen.lines_shown()[-2:] == [PROMPT, line]
                          or not line, "the line typed: %r" % line)
        dialogue = terminal.screen.lines_shown()[:-1 if line else None]  # the prompt's last
        guessed_copies = 0
        for count, width in enumerate(widths, 1):
            answered = terminal.answered
            terminal.resize(width)
            terminal.wait_for(lambda rows: terminal.answered > answered,
                              "the question where the cursor is, after the resize to %d" % width)
            line = "q" + line if home else line + "q"
            terminal.type("q")  # comes after the answer: shown once the resize is drawn
            bottom = wrapped(PROMPT + "\n" + line, width)
            terminal.wait_for(lambda rows: rows[-len(bottom):] == bottom and
                              terminal.screen.lines_shown()[-2:] == [PROMPT, line],
                              "at width %d the prompt and the line, as rows:\n%s"
                              % (width, "\n".join(bottom)))
            shown = terminal.screen.lines_shown()
            extra = copies_and_dialogue(shown[:-2], dialogue[:-1], [PROMPT, line])
            copies = None if extra is None else (
                sum(PROMPT.startswith(copy) for copy in extra),
                sum(not PROMPT.startswith(copy) for copy in extra))
            allowed = min(count, guessed)
            assert copies is not None and max(copies) <= allowed and (
                count <= guessed or len(extra) == guessed_copies), (
                "at width %d, after %d resizes: a line of the dialogue missing, or a line that "
                "is neither one of it nor a copy of the prompt's start or the line's, or more "
                "than %d copies of either, or a copy more after resize %d; the lines shown "
                "(history and screen):\n%s"
                % (width, count, allowed, guessed, "\n".join(shown)))
            guessed_copies = len(extra) if count == guessed else guessed_copies
        terminal.type("\x05\x15quit\n")  # End, then the line rubbed out
        status = terminal.finish()
        assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "exit status %d" % status
    finally:
        terminal.kill()
        os.close(terminal.master)


def program_under_test():
    """The program the cases run: the path given as the argument (CTest gives the build's),
    else VERSE_DRILL_PROGRAM; never one looked up on the PATH."""
    return sys.argv[1] if len(sys.argv) > 1 else os.environ.get("VERSE_DRILL_PROGRAM", "")


def outcome(name, run, *case):
    """A case's name, and what failed or None."""
    try:
        run(program_under_test(), *case)
        return name, None
    except AssertionError as failure:
        return name, str(failure)


def run_named_case(case):
    """One case in a process of its own: its name, and what failed or None."""
    if isinstance(case[0], list):
        return outcome("after a wrong answer, konsole resized to %s, %d letters typed%s" % (
            " to ".join(map(str, case[0])), len(case[1]), ", then Home" if case[3:] else ""),
            run_case_in_steps, *case)
    if not isinstance(case[1], list):
        return outcome("%d to %d after a wrong answer, %d letters typed%s" % (
            case[0], case[1], len(case[2]), "" if case[4] is None else
            ", the terminal answering %r" % case[4]), run_case_after_wrong_answer, *case)
    start_width, widths, answers = case
    return outcome("%d to %s%s" % (start_width, " to ".join(map(str, widths)),
                                   "" if answers else ", no answer"), run_case, *case)


def main():
    if not program_under_test():
        print("no program to test: give its path, as in python3 tests/pyte_screen_test.py "
              "build/dev/verse-drill, or set VERSE_DRILL_PROGRAM")
        return 2
    # The cases side by side: each waits on its own terminal, most of it for the program's
    # own waits (the cursor report it gives up on, a failing case's quiet).
    cases = CASES + AFTER_WRONG_ANSWER + IN_STEPS_AFTER_WRONG_ANSWER
    with multiprocessing.get_context("fork").Pool(len(cases)) as pool:
        results = pool.map(run_named_case, cases)
    failed = 0
    for name, failure in results:
        if failure is None:
            print("ok:", name)
        else:
            failed += 1
            print("FAILED:", name, "\n", failure)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

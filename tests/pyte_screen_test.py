#!/usr/bin/env python3
"""The drill at a terminal emulator that does not rewrap what it shows when it is resized
(pyte, which cuts rows as xterm, st and the Linux console do): after each resize the prompt
stands whole and the line typed so far is drawn once, at the new width, the banner above
them is left as the terminal cut it, and the answer is judged whole. The terminal answers
the program's question of where its cursor is (ESC [ 6 n), as xterm does, or, in the cases
marked so, never answers. Every wait has a deadline; the program is killed if the test
fails."""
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


class Terminal:
    def __init__(self, program, columns, answers=True, name=None):
        self.screen = pyte.Screen(columns, 24)
        if name is not None:
            # pyte reads the question of what it is (ESC [ > c) as ESC [ c; the stream takes
            # the screen's handlers as it is made
            self.screen.report_device_attributes = (
                lambda *args, **kwargs: os.write(self.master, name.encode()))
        self.stream = pyte.ByteStream(self.screen)
        self.pid, self.master, self.modes = start(program, columns)
        self.answered = 0  # the questions about the cursor answered
        if answers:
            self.screen.write_process_input = self.answer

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
                    self.stream.feed(os.read(self.master, 65536))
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
                    self.stream.feed(os.read(self.master, 65536))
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


def run_case_after_wrong_answer(program, start_width, width, answer, above_drawn, name):
    terminal = Terminal(program, start_width, name=name)
    try:
        terminal.wait_for(lambda rows: wrapped(PROMPT, start_width)[-1] in rows,
                          "the prompt's last row %r" % wrapped(PROMPT, start_width)[-1])
        terminal.type("y\n")
        terminal.wait_for(lambda rows: VERDICT_END in rows and rows[-1] == PROMPT,
                          "the verdict's last row %r, then the prompt again" % VERDICT_END)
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


def program_under_test():
    """The program the cases run: the path given as the argument (CTest gives the build's),
    else VERSE_DRILL_PROGRAM; never one looked up on the PATH."""
    return sys.argv[1] if len(sys.argv) > 1 else os.environ.get("VERSE_DRILL_PROGRAM", "")


def run_named_case(case):
    """One case in a process of its own: its name, and what failed or None."""
    if not isinstance(case[1], list):
        name = "%d to %d after a wrong answer, %d letters typed%s" % (
            case[0], case[1], len(case[2]), "" if case[4] is None else
            ", the terminal answering %r" % case[4])
        try:
            run_case_after_wrong_answer(program_under_test(),
                                        *case)
            return name, None
        except AssertionError as failure:
            return name, str(failure)
    start_width, widths, answers = case
    name = "%d to %s%s" % (start_width, " to ".join(map(str, widths)),
                           "" if answers else ", no answer")
    try:
        run_case(program_under_test(), start_width, widths,
                 answers)
        return name, None
    except AssertionError as failure:
        return name, str(failure)


def main():
    if not program_under_test():
        print("no program to test: give its path, as in python3 tests/pyte_screen_test.py "
              "build/dev/verse-drill, or set VERSE_DRILL_PROGRAM")
        return 2
    # The cases side by side: each waits on its own terminal, most of it for the program's
    # own waits (the cursor report it gives up on, a failing case's quiet).
    cases = CASES + AFTER_WRONG_ANSWER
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

#!/usr/bin/env python3
"""Plays one whole quiz of Vorna inside the terminal this runs in, for
screenshots.

The program runs in a pseudo-terminal of its own; everything it writes is
passed on unchanged to this terminal (the xterm that is photographed), and
also fed to a pyte screen so that this driver can tell what is showing. A
plan of steps types keys when given texts appear, and at named moments
holds the program's further output back, makes sure the terminal has drawn
everything so far, and runs the capture command with the moment's name.

Usage: tour.py --capture COMMAND [--timeout SECONDS] [--log FILE] -- PROGRAM [ARGS...]

Nothing is written to standard output but the program's own bytes and one
device-attributes query per moment; diagnostics go to the log (or standard
error). Exit status 0 once the program has ended after the whole plan,
1 when a step did not come in time (the screen as the driver saw it is
logged), 2 for bad usage.
"""

import argparse
import errno
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time

import pyte

COLUMNS, ROWS = 80, 25

# The answers to the eight questions and whether each is right. With the
# clock at 12:00:30 and no key during the opening, a quiz of 12 notes asks
# A, C, C, C#, G#, D#, C#, C; these answers get six right (the third and
# fourth folded from lower case) and two wrong, 75 %, which against the 8 %
# of guessing among 12 notes is "Ａ". A verdict other than the one listed
# means the quiz asked other notes (the clock was not fixed) and stops the
# tour, so that the pictures never show another quiz than the one above.
ANSWERS = [("A", True), ("D", False), ("c", True), ("c#", True),
           ("G", False), ("D#", True), ("C#", True), ("C", True)]
QUESTION_MOMENT = 3  # the question whose verdict is photographed

TALLY = re.compile(r"OK:\s*(\d+)\s+MISS:\s*(\d+)")


class Screen(pyte.Screen):
    """pyte's screen with the scroll-up sequence (CSI n S) that the program
    uses for its window scroll."""

    def scroll_up(self, count=1, *args, **kwargs):
        x, y = self.cursor.x, self.cursor.y
        self.cursor.y = self.margins.bottom if self.margins else self.lines - 1
        for _ in range(max(count, 1)):
            self.index()
        self.cursor.x, self.cursor.y = x, y


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, S="scroll_up")


class Failed(Exception):
    pass


class Tour:
    def __init__(self, program, capture, deadline, log):
        self.capture_cmd = capture
        self.deadline = deadline
        self.log = log
        self.screen = Screen(COLUMNS, ROWS)
        self.stream = Stream(self.screen)
        self.held = None  # output kept back while a moment is captured
        self.child_ended = False
        self.pid, self.master = self._spawn(program)

    # The program's terminal: 80 x 25 before it starts, so that its first
    # size check already finds a screen large enough.
    @staticmethod
    def _spawn(program):
        pid, master = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                os.execvp(program[0], program)
            except OSError as e:
                os.write(2, f"cannot start {program[0]}: {e}\n".encode())
            os._exit(127)
        return pid, master

    def say(self, text):
        print(text, file=self.log, flush=True)

    def rows(self):
        return self.screen.display

    def dump(self):
        return "\n".join(f"{i + 1:2}|{row.rstrip()}" for i, row in enumerate(self.rows()))

    def tally(self):
        """The bottom-most tally line's (right, wrong), or None."""
        for row in reversed(self.rows()):
            m = TALLY.search(row)
            if m:
                return int(m.group(1)), int(m.group(2))
        return None

    def answered(self):
        t = self.tally()
        return t[0] + t[1] if t else 0

    def _write_out(self, data):
        view = memoryview(data)
        while view:
            n = os.write(1, view)
            view = view[n:]

    def _pump(self, timeout):
        """Waits up to timeout for output of the program or replies of the
        terminal and handles what came. Returns the terminal's bytes."""
        fds = [0] if self.child_ended else [self.master, 0]
        ready, _, _ = select.select(fds, [], [], timeout)
        replies = b""
        if self.master in ready:
            try:
                data = os.read(self.master, 65536)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                data = b""
            if not data:
                self.child_ended = True
            else:
                self.stream.feed(data)
                if self.held is not None:
                    self.held += data
                else:
                    self._write_out(data)
        if 0 in ready:
            try:
                replies = os.read(0, 4096)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
            if not replies:
                raise Failed("the terminal went away")
        return replies

    def wait_for(self, what, condition):
        self.say(f"waiting for {what}")
        while not condition():
            left = self.deadline - time.monotonic()
            if left <= 0:
                raise Failed(f"timed out waiting for {what}")
            if self.child_ended:
                raise Failed(f"the program ended while waiting for {what}")
            replies = self._pump(min(left, 0.5))
            if replies:
                os.write(self.master, replies)  # keys typed into the xterm by hand

    def type(self, text):
        for ch in text.encode():
            os.write(self.master, bytes([ch]))
            time.sleep(0.03)

    def _terminal_caught_up(self):
        """Asks the terminal for its device attributes: it answers only after
        it has taken in every byte written before the question."""
        self._write_out(b"\x1b[c")
        replies = b""
        while not re.search(rb"\x1b\[\?[\d;]*c", replies):
            if time.monotonic() > self.deadline:
                raise Failed("the terminal did not answer its device-attributes query")
            replies += self._pump(0.5)

    def moment(self, name):
        self.held = b""
        try:
            self._terminal_caught_up()
            time.sleep(0.3)  # let the terminal paint what it has taken in
            self.say(f"capturing {name}\n{self.dump()}")
            done = subprocess.run([*self.capture_cmd, name], stdout=self.log, stderr=self.log)
            if done.returncode != 0:
                raise Failed(f"capture of {name} failed with status {done.returncode}")
        finally:
            held, self.held = self.held, None
            if held:
                self._write_out(held)

    def on_row(self, row, text):
        return lambda: text in self.rows()[row - 1]

    def anywhere(self, text):
        return lambda: any(text in row for row in self.rows())

    def run(self):
        self.wait_for("the question-count prompt", self.on_row(5, "出題数は?"))
        self.moment("opening")
        self.type(f"{len(ANSWERS)}\r")
        self.wait_for("the note-count prompt", self.on_row(6, "出音数(2 から 12まで)は?"))
        self.type("12\r")
        for number, (answer, right) in enumerate(ANSWERS, start=1):
            asked = number - 1
            self.wait_for(f"question {number}",
                          lambda: self.rows()[12].rstrip() == " 音階は ?" and self.answered() == asked)
            self.type(answer + "\r")
            self.wait_for(f"the verdict of question {number}", lambda: self.answered() == number)
            verdict = self.rows()[12]
            if ("正解" in verdict) != right or ("まちがい" in verdict) == right:
                raise Failed(f"question {number}: {answer} was judged otherwise than expected")
            if number == QUESTION_MOMENT:
                self.moment("question")
        self.wait_for("the continue prompt", self.anywhere("Yes/No"))
        self.moment("results")
        self.type("n")
        self.wait_for("the program's end", lambda: self.child_ended)

    def finish(self):
        """Ends the program if it still runs and returns its exit status."""
        try:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == 0:
                # The whole group: a wrapper such as faketime runs the
                # program as its child.
                os.killpg(self.pid, signal.SIGTERM)
                time.sleep(0.2)
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid == 0:
                    os.killpg(self.pid, signal.SIGKILL)
                    _, status = os.waitpid(self.pid, 0)
            return os.waitstatus_to_exitcode(status)
        except ChildProcessError:
            return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--capture", required=True, help="program run with the moment's name as its argument")
    parser.add_argument("--timeout", type=float, default=180.0)
    parser.add_argument("--log")
    parser.add_argument("program", nargs="+")
    args = parser.parse_args()
    log = open(args.log, "a", buffering=1) if args.log else sys.stderr

    # The keys this terminal passes on reach the program unchanged, and its
    # replies come back without echo.
    saved = termios.tcgetattr(0) if os.isatty(0) else None
    if saved:
        raw = termios.tcgetattr(0)
        raw[3] &= ~(termios.ECHO | termios.ICANON | termios.ISIG | termios.IEXTEN)
        raw[0] &= ~(termios.IXON | termios.ICRNL)
        termios.tcsetattr(0, termios.TCSANOW, raw)

    # A hang-up or a stop request ends the tour like a failure, so that the
    # program is ended too and the terminal's mode put back.
    def stop(signum, _frame):
        for s in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
            signal.signal(s, signal.SIG_IGN)
        raise Failed(f"stopped by signal {signum}")

    for s in (signal.SIGHUP, signal.SIGTERM, signal.SIGINT):
        signal.signal(s, stop)

    tour = Tour(args.program, [args.capture], time.monotonic() + args.timeout, log)
    try:
        tour.run()
        status = tour.finish()
        tour.say(f"the program ended with status {status}")
        return 0 if status == 0 else 1
    except (Failed, OSError) as e:
        tour.say(f"{e}\nthe screen then:\n{tour.dump()}")
        tour.finish()
        return 1
    finally:
        if saved:
            try:
                termios.tcsetattr(0, termios.TCSANOW, saved)
            except termios.error:
                pass  # the terminal is gone


if __name__ == "__main__":
    sys.exit(main())

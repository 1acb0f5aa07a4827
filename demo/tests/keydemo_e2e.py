#!/usr/bin/env python3
"""End-to-end tests of the keydemo program on a pseudo-terminal and on a pipe.

Usage: keydemo_e2e.py <path to keydemo> <case>
(keydemo_e2e.py lead <path to keydemo> <report fd> <command fd> is the session leader of the
job-control cases.)
"""
import fcntl
import os
import select
import signal
import subprocess
import sys
import termios
import time

# After each key's answer has arrived, the next key follows this much later: the demo's 200 ms
# timeout counts from the moment the previous key reached the signal, which was before its
# answer, so keys never come closer than this however slowly the program runs.
KEY_GAP_S = 0.3
# How long any expected output or exit may take before the test gives up; far above what
# even a sanitizer build on a loaded machine needs.
PATIENCE_S = 30.0

BANNER = (
    " ********************************************************************\n"
    "   This demo uses handlers for keyboard events.\n"
    "   Please press letter, number and other keys !\n"
    "   The '-' and '+' keys delete / create the class for handling numbers.\n"
    "   If you press keys quicker than 200 milliseconds they are blocked.\n"
    "   This demonstrates a 'timeout' which can optionally be set for events.\n"
    "   Exit program with Escape.\n"
    " ********************************************************************\n\n"
)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def take_terminal():
    # Runs in the child: the pseudo-terminal becomes its controlling terminal, so that a
    # Ctrl+C that the terminal failed to pass through would send it SIGINT.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Session:
    """A command (keydemo) running on a fresh pseudo-terminal, with everything it prints
    collected."""

    def __init__(self, command, stdout=None, pass_fds=()):
        self.master, self.slave = os.openpty()
        self.settings_before = termios.tcgetattr(self.slave)
        self.process = subprocess.Popen(
            command, stdin=self.slave, stdout=self.slave if stdout is None else stdout,
            stderr=self.slave, start_new_session=True, preexec_fn=take_terminal,
            pass_fds=pass_fds)
        self.screen = b""
        self.expected = ""

    def __enter__(self):
        return self

    def __exit__(self, *_):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)

    def read_for(self, seconds):
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                self.screen += os.read(self.master, 4096)
                return

    def expect(self, text):
        """Waits until the screen shows everything expected so far, with `text` at its end."""
        self.expected += text
        # The terminal's output processing turns each "\n" into "\r\n".
        wanted = self.expected.replace("\n", "\r\n").encode("latin-1")
        deadline = time.monotonic() + PATIENCE_S
        while len(self.screen) < len(wanted) and wanted.startswith(self.screen):
            check(time.monotonic() < deadline,
                  "timed out waiting for %r; the screen shows %r" % (text, self.screen))
            ended = self.process.poll() is not None
            shown = len(self.screen)
            self.read_for(0.2 if ended else deadline - time.monotonic())
            if ended and len(self.screen) == shown:
                raise Failure("the program ended (status %d) before printing %r; the screen "
                              "shows %r" % (self.process.returncode, text, self.screen))
        check(self.screen == wanted,
              "the screen differs\n expected: %r\n shown:    %r" % (wanted, self.screen))

    def type(self, keys, answer):
        os.write(self.master, keys)
        self.expect(answer)
        time.sleep(KEY_GAP_S)

    def check_raw(self):
        iflag, oflag, _, lflag, _, _, cc = termios.tcgetattr(self.slave)
        check(lflag & (termios.ECHO | termios.ICANON | termios.ISIG | termios.IEXTEN) == 0,
              "the terminal still echoes, edits lines or makes signals")
        check(iflag & (termios.ICRNL | termios.IXON) == 0,
              "the terminal still translates CR or does flow control")
        check(oflag & termios.OPOST, "the terminal's output processing is off")
        check(cc[termios.VMIN] == 1, "a read does not wait for one byte")

    def wait_raw(self):
        deadline = time.monotonic() + PATIENCE_S
        while True:
            try:
                return self.check_raw()
            except Failure:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.01)

    def check_restored(self):
        check(termios.tcgetattr(self.slave) == self.settings_before,
              "the terminal settings were not restored")

    def end_with_escape(self):
        os.write(self.master, b"\x1b")
        check(self.wait() == 0, "the exit status is %d, not 0" % self.process.returncode)
        self.check_restored()

    def wait(self):
        try:
            status = self.process.wait(timeout=PATIENCE_S)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")
        self.read_for(0.2)
        self.expect("")
        return status


class JobSession(Session):
    """keydemo as a shell with job control runs it: the foreground job, in a process group of its
    own, of a session whose leader (lead below) reports each stop and continues the job on
    request. Leading its own session instead, the demo would form an orphaned process group,
    which the kernel does not stop on SIGTSTP."""

    def __init__(self, binary):
        self.reports, report_fd = os.pipe()
        command_fd, self.commands = os.pipe()
        super().__init__([sys.executable, os.path.abspath(__file__), "lead", binary,
                          str(report_fd), str(command_fd)], pass_fds=(report_fd, command_fd))
        os.close(report_fd)
        os.close(command_fd)
        self.pending = b""
        self.job = int(self.report())

    def __exit__(self, *exception):
        try:
            os.kill(self.job, signal.SIGKILL)
        except ProcessLookupError:
            pass
        super().__exit__(*exception)
        os.close(self.reports)
        os.close(self.commands)

    def report(self):
        deadline = time.monotonic() + PATIENCE_S
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.reports], [], [], max(left, 0))
            check(ready, "the session leader reported nothing")
            chunk = os.read(self.reports, 256)
            check(chunk, "the session leader ended; the screen shows %r" % self.screen)
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def stop(self, stop_signal):
        os.kill(self.job, stop_signal)
        report = self.report()
        check(report == "stopped %d" % stop_signal,
              "the leader reports %r after %s" % (report, signal.Signals(stop_signal).name))

    def resume(self):
        """Has the leader put the saved settings back, as a shell does while a job is stopped,
        and continue the job in the foreground, as `fg` does."""
        os.write(self.commands, b"fg\n")
        check(self.report() == "continued", "the job was not continued")


def lead(binary, report_fd, command_fd):
    """The session leader of a JobSession, on the pseudo-terminal as its controlling terminal.

    Writes the job's process id to report_fd, then "stopped <signal>" each time the job stops;
    a line on command_fd continues it, answered by "continued". Returns the job's exit code."""
    saved = termios.tcgetattr(0)
    # As a shell does, so that it may hand the terminal on while in the background.
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    job = os.fork()
    if job == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpid())
        for number in (signal.SIGTTOU, signal.SIGPIPE):
            signal.signal(number, signal.SIG_DFL)
        try:
            os.execv(binary, [binary])
        finally:
            os._exit(127)
    os.write(report_fd, b"%d\n" % job)
    while True:
        _, status = os.waitpid(job, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            return os.waitstatus_to_exitcode(status)
        # The terminal goes back to the shell while the job is stopped.
        os.tcsetpgrp(0, os.getpgrp())
        os.write(report_fd, b"stopped %d\n" % os.WSTOPSIG(status))
        if not os.read(command_fd, 3):
            os.killpg(job, signal.SIGKILL)
            return 1
        # The shell's own settings, which it puts back while a job is stopped; then `fg`.
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
        os.tcsetpgrp(0, job)
        os.killpg(job, signal.SIGCONT)
        os.write(report_fd, b"continued\n")


def worked_example(binary):
    with Session([binary]) as session:
        session.expect(BANNER)
        session.check_raw()
        session.type(b"5", "Found number '5'\n")
        session.type(b"q", "Received letter 'Q'\n")
        session.type(b"%", "No handler for '%'\n")
        session.type(b"-", "\n'-' Now deleting Number Handler\n"
                           "Signal cTest::mi_Signal is connected to: LetterSlot, ErrorSlot\n\n")
        session.type(b"5", "No handler for '5'\n")
        session.type(b"-", "'-' Number Handler is already deleted\n")
        session.type(b"+", "\n'+' Now creating new Number Handler\n"
                           "Signal cTest::mi_Signal is connected to: "
                           "NumberSlot, LetterSlot, ErrorSlot\n\n")
        session.type(b"+", "'+' Number Handler already exists\n")
        session.type(b"78", "Found number '7'\nBlocked ! You typed too quickly !\n")
        session.type(b"\r", "No handler for ASCII code 13\n")
        session.type(b"\x1b[A", "No handler for ASCII code 224\n"
                                "Blocked ! You typed too quickly !\n")
        session.end_with_escape()


def signal_keys(binary):
    with Session([binary]) as session:
        session.expect(BANNER)
        session.type(b"\x03", "No handler for ASCII code 3\n")
        session.type(b"\x1c", "No handler for ASCII code 28\n")
        session.type(b"\x1a", "No handler for ASCII code 26\n")
        session.type(b"\x13", "No handler for ASCII code 19\n")
        session.type(b"a", "Received letter 'A'\n")
        session.type(b"\xc3\xa4", "No handler for ASCII code 228\n")
        session.end_with_escape()


def sigterm(binary):
    with Session([binary]) as session:
        session.expect(BANNER)
        session.type(b"7", "Found number '7'\n")
        session.check_raw()
        session.process.send_signal(signal.SIGTERM)
        check(session.wait() == -signal.SIGTERM,
              "the exit status is %d, not death by SIGTERM" % session.process.returncode)
        session.check_restored()


def closed_output(binary):
    reader, writer = os.pipe()
    os.close(reader)
    try:
        with Session([binary], stdout=writer) as session:
            check(session.wait() == -signal.SIGPIPE,
                  "the exit status is %d, not death by SIGPIPE" % session.process.returncode)
            session.check_restored()
    finally:
        os.close(writer)


def pipe_end(binary):
    try:
        result = subprocess.run([binary], input=b"5q", stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=PATIENCE_S)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end at the end of its input")
    check(result.returncode == 0, "the exit status is %d, not 0" % result.returncode)
    wanted = BANNER + "Found number '5'\nBlocked ! You typed too quickly !\n"
    check(result.stdout == wanted.encode(), "the output differs: %r" % result.stdout)
    check(result.stderr == b"", "the program wrote to stderr: %r" % result.stderr)


def stop_and_continue(binary, stop_signal):
    with JobSession(binary) as session:
        session.expect(BANNER)
        session.type(b"7", "Found number '7'\n")
        # Twice: the second stop finds the handlers as the first one left them.
        for key, answer in ((b"q", "Received letter 'Q'\n"), (b"8", "Found number '8'\n")):
            session.stop(stop_signal)
            if stop_signal == signal.SIGTSTP:
                session.check_restored()
            else:
                # SIGSTOP cannot be caught: the settings stay raw until the shell puts its own back.
                session.check_raw()
            session.resume()
            session.wait_raw()
            session.type(key, answer)
        session.end_with_escape()


def sigtstp(binary):
    stop_and_continue(binary, signal.SIGTSTP)


def sigstop(binary):
    stop_and_continue(binary, signal.SIGSTOP)


CASES = {f.__name__: f for f in (worked_example, signal_keys, sigterm, closed_output, pipe_end,
                                 sigtstp, sigstop)}

if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "lead":
        sys.exit(lead(sys.argv[2], int(sys.argv[3]), int(sys.argv[4])))
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        sys.exit("usage: %s <keydemo> <%s>" % (sys.argv[0], "|".join(CASES)))
    try:
        CASES[sys.argv[2]](sys.argv[1])
    except Failure as failure:
        sys.exit("FAILED: %s" % failure)
    print("passed")

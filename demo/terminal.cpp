#include "demo/terminal.h"

#ifdef _WIN32

#include <conio.h>

namespace demo {

// The console's own key read already has the codes of the demo and never echoes.
cTerminalKeys::cTerminalKeys() = default;
cTerminalKeys::~cTerminalKeys() = default;
int cTerminalKeys::ReadKey() { return _getch(); }

}  // namespace demo

#else

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>

namespace demo {

namespace {

// A lone ESC is the Escape key when no further byte follows within this wait.
constexpr int kEscapeWaitMs = 50;
constexpr int kForever = -1;
// Shared with the signal handlers, hence globals; there is one terminal and one object.
termios gSaved;
termios gRaw;
volatile std::sig_atomic_t gIsRaw = 0;
// Raw mode is wanted: from before the banner to the exit, also while the program is stopped.
volatile std::sig_atomic_t gHoldsRaw = 0;

void RestoreTerminal() {
  if (gIsRaw != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
    gIsRaw = 0;
  }
}

// Marked raw first: a signal that comes in between restores settings that are still current.
void ApplyRaw() {
  gIsRaw = 1;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &gRaw) != 0) {
    gIsRaw = 0;
  }
}

// The handler is reset to the default on entry, so the raise ends the program with the default
// action and an honest exit status, at once or when the handler returns.
extern "C" void OnTerminatingSignal(int signalNumber) {
  gHoldsRaw = 0;
  RestoreTerminal();
  std::raise(signalNumber);
}

// Stops with the default action once the terminal is back to normal: the default is put in
// place and the signal, blocked while its handler runs, is let through. The program continues
// here, and the handler is put back for the next stop.
extern "C" void OnStopSignal(int signalNumber) {
  const int savedErrno = errno;
  RestoreTerminal();
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction own;
  sigaction(signalNumber, &stop, &own);
  std::raise(signalNumber);
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, signalNumber);
  sigprocmask(SIG_UNBLOCK, &pending, nullptr);
  sigaction(signalNumber, &own, nullptr);
  errno = savedErrno;
}

// Also after SIGSTOP, which cannot be caught; and a shell may have changed the settings while
// the program was stopped.
extern "C" void OnContinueSignal(int /*signalNumber*/) {
  const int savedErrno = errno;
  if (gHoldsRaw != 0) {
    ApplyRaw();
  }
  errno = savedErrno;
}

struct cAction {
  int Signal;
  void (*Handler)(int);
  unsigned Flags;  // as the macros are; SA_RESETHAND does not fit an int on Linux
};

// SIGPIPE ends the program when its output is a pipe that was closed, SIGABRT when it fails.
// After a stop, an interrupted write to the terminal goes on (SA_RESTART): stdio would take
// EINTR for an error and lose the output.
const cAction kActions[] = {
    {SIGTERM, &OnTerminatingSignal, SA_RESETHAND}, {SIGHUP, &OnTerminatingSignal, SA_RESETHAND},
    {SIGQUIT, &OnTerminatingSignal, SA_RESETHAND}, {SIGINT, &OnTerminatingSignal, SA_RESETHAND},
    {SIGPIPE, &OnTerminatingSignal, SA_RESETHAND}, {SIGABRT, &OnTerminatingSignal, SA_RESETHAND},
    {SIGTSTP, &OnStopSignal, SA_RESTART},          {SIGCONT, &OnContinueSignal, SA_RESTART}};
constexpr std::size_t kActionCount = sizeof(kActions) / sizeof(kActions[0]);
struct sigaction gPreviousActions[kActionCount];

void InstallSignalHandlers() {
  for (std::size_t i = 0; i < kActionCount; ++i) {
    sigaction(kActions[i].Signal, nullptr, &gPreviousActions[i]);
    // A signal that the caller ignores (nohup, a background job, a shell without job control)
    // stays ignored.
    if (gPreviousActions[i].sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action = {};
    action.sa_handler = kActions[i].Handler;
    action.sa_flags = static_cast<int>(kActions[i].Flags);
    sigemptyset(&action.sa_mask);
    sigaction(kActions[i].Signal, &action, nullptr);
  }
}

void RestoreSignalHandlers() {
  for (std::size_t i = 0; i < kActionCount; ++i) {
    sigaction(kActions[i].Signal, &gPreviousActions[i], nullptr);
  }
}

termios RawSettings(termios settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                             ICRNL | IXON | IXOFF);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// Waits up to waitMs (kForever: without limit) for input and reads what has come.
// Returns the number of bytes read, 0 when the wait ran out, -1 at the end of the input or on
// a read error.
long ReadBytes(unsigned char* bytes, std::size_t size, int waitMs) {
  for (;;) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&input, 1, waitMs);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready == 0) {
      return 0;
    }
    const ssize_t count = read(STDIN_FILENO, bytes, size);
    if (count > 0) {
      return static_cast<long>(count);
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    return -1;
  }
}

}  // namespace

cTerminalKeys::cTerminalKeys() {
  if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &gSaved) != 0) {
    return;
  }
  mi_OwnsTerminal = true;
  gRaw = RawSettings(gSaved);
  gHoldsRaw = 1;
  InstallSignalHandlers();
  ApplyRaw();
}

cTerminalKeys::~cTerminalKeys() {
  if (!mi_OwnsTerminal) {
    return;
  }
  // Given up first, so that a SIGCONT from here on leaves the settings alone.
  gHoldsRaw = 0;
  RestoreTerminal();
  RestoreSignalHandlers();
}

int cTerminalKeys::ReadKey() {
  int key = 0;
  while (!mi_Decoder.NextKey(key)) {
    if (mi_Ended) {
      return -1;
    }
    unsigned char bytes[64];
    const long count =
        ReadBytes(bytes, sizeof(bytes), mi_Decoder.IsPending() ? kEscapeWaitMs : kForever);
    if (count <= 0) {
      // An ESC held back at the end of the input still counts as the Escape key.
      mi_Decoder.Timeout();
      mi_Ended = count < 0;
    }
    for (long i = 0; i < count; ++i) {
      mi_Decoder.Feed(bytes[i]);
    }
  }
  return key;
}

}  // namespace demo

#endif

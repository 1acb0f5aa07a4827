// The keyboard as the demo reads it: the console on Windows, standard input elsewhere.
#ifndef DEMO_TERMINAL_H
#define DEMO_TERMINAL_H

#include "demo/key_reader.h"

#ifndef _WIN32
#include "demo/key_decoder.h"
#endif

namespace demo {

/// @brief Reads keys without echo from the console.
///
/// On a POSIX terminal the object keeps standard input in raw mode for its whole life: no echo,
/// no line editing, no signal keys (Ctrl+C is the key 3), no flow control, no CR to NL. Output
/// processing stays on. The saved settings come back when the object is destroyed, and also
/// when SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE or SIGABRT arrives, before the signal's
/// default action ends the program. Under job control SIGTSTP restores them before the program
/// stops, and SIGCONT takes raw mode again, also after a SIGSTOP. Input that is not a terminal
/// is read as it is, with the same decoding. Only one object may exist at a time.
class cTerminalKeys final : public cKeyReader {
 public:
  cTerminalKeys();
  cTerminalKeys(const cTerminalKeys&) = delete;
  cTerminalKeys& operator=(const cTerminalKeys&) = delete;
  ~cTerminalKeys();

  /// @brief Waits for the next key; -1 once the input has ended or failed.
  int ReadKey() override;

#ifndef _WIN32

 private:
  cKeyDecoder mi_Decoder;
  bool mi_OwnsTerminal = false;  // raw mode and the signal handlers are this object's
  bool mi_Ended = false;
#endif
};

}  // namespace demo

#endif

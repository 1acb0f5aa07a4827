// The three key handlers of the demo: digits, letters, and the fallback for every other key.
#ifndef DEMO_KEY_SLOTS_H
#define DEMO_KEY_SLOTS_H

#include "event/event.h"

namespace demo {

/// @brief The demo's family of endpoints: an int result and the key code as the one argument.
using tKeySignal = event::cSignal<int, unsigned char>;
/// @brief A slot of the demo's family.
using tKeySlot = event::cSlot<int, unsigned char>;

/// @brief Handles the digits '0' to '9'.
///
/// Like every handler here, `OnKey` prints one line and returns 2 for a key of its own, and
/// returns 1 without output for any other key, so that a combiner can pass it on.
class cNumberSlot final : public tKeySlot {
 public:
  cNumberSlot();
  /// @brief Prints "Found number '<digit>'" for a digit.
  int OnKey(unsigned char key) const;
};

/// @brief Handles the letters 'A' to 'Z' and 'a' to 'z', both reported in upper case.
class cLetterSlot final : public tKeySlot {
 public:
  cLetterSlot();
  /// @brief Prints "Received letter '<upper-case letter>'" for a letter.
  int OnKey(unsigned char key) const;
};

/// @brief Handles every key: the fallback at the end of the list.
class cErrorSlot final : public tKeySlot {
 public:
  cErrorSlot();
  /// @brief Prints "No handler for '<key>'" for a printable ASCII key and "No handler for ASCII
  /// code <number>" for any other; always returns 2.
  int OnKey(unsigned char key) const;
};

}  // namespace demo

#endif

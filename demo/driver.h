// The demo's driver: one signal, the three key handlers behind it, and the key loop.
#ifndef DEMO_DRIVER_H
#define DEMO_DRIVER_H

#include "demo/key_reader.h"
#include "demo/key_slots.h"

namespace demo {

/// @brief The demo's combiner: goes on to the next slot exactly while a slot declined the key
/// (answered 1). It never changes the running result.
bool ContinueWhileUnhandled(int* result, int peerResult);

/// @brief Routes keys through one signal to the number, letter and error handlers until Escape.
///
/// Owns its signal and handlers; the number handler lives on the heap and is deleted and
/// re-created on the keys '-' and '+'. Reads its keys from a reader that must outlive it.
/// Neither copyable nor movable.
class cTest {
 public:
  /// @brief Builds the signal and the error and letter handlers, unlinked and silent.
  explicit cTest(cKeyReader& keys);
  cTest(const cTest&) = delete;
  cTest& operator=(const cTest&) = delete;
  ~cTest();

  /// @brief Prints the banner, wires the handlers and runs the key loop until Escape, or until
  /// the input ends.
  void Run();

 private:
  void CreateNumberSlot(bool atEnd);
  void PrintListing();

  tKeySignal mi_Signal;
  cNumberSlot* mp_NumberSlot = nullptr;
  cErrorSlot mi_ErrorSlot;
  cLetterSlot mi_LetterSlot;
  cKeyReader& mi_Keys;
};

}  // namespace demo

#endif

/*
 * Each handler binds its own OnKey to the slot base when it is built, so a call through the base
 * lands in that class's range check. Digits and letters never overlap, while the fallback declines
 * nothing and would hide any handler placed behind it.
 */
#include "demo/key_slots.h"

#include <cctype>

#include "demo/print.h"

namespace demo {

namespace {
constexpr int kDeclined = 1;
constexpr int kHandled = 2;
}  // namespace

cNumberSlot::cNumberSlot() : tKeySlot(this, &cNumberSlot::OnKey, "NumberSlot") {}

int cNumberSlot::OnKey(unsigned char key) const {
  if (key < '0' || key > '9') {
    return kDeclined;
  }
  Print("Found number '%c'\n", key);
  return kHandled;
}

cLetterSlot::cLetterSlot() : tKeySlot(this, &cLetterSlot::OnKey, "LetterSlot") {}

int cLetterSlot::OnKey(unsigned char key) const {
  // The program keeps the "C" locale, so codes above 127 are never letters.
  const int upper = std::toupper(key);
  if (upper < 'A' || upper > 'Z') {
    return kDeclined;
  }
  Print("Received letter '%c'\n", upper);
  return kHandled;
}

cErrorSlot::cErrorSlot() : tKeySlot(this, &cErrorSlot::OnKey, "ErrorSlot") {}

int cErrorSlot::OnKey(unsigned char key) const {
  // The bounds are codes 32 and 126, so 13 and 127 are printed as numbers.
  if (key >= ' ' && key <= '~') {
    Print("No handler for '%c'\n", key);
  } else {
    Print("No handler for ASCII code %d\n", key);
  }
  return kHandled;
}

}  // namespace demo

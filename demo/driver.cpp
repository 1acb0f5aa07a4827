#include "demo/driver.h"

#include <new>

#include "demo/print.h"

namespace demo {

namespace {
constexpr int kListingSize = 1000;
constexpr std::uint32_t kTimeoutMs = 200;
constexpr int kBlockedResult = 3;
constexpr int kInitialResult = 1;
constexpr int kUnhandled = 1;
constexpr unsigned char kEscape = 27;
constexpr unsigned char kCreate = '+';
constexpr unsigned char kDelete = '-';
}  // namespace

bool ContinueWhileUnhandled(int* /*result*/, int peerResult) { return peerResult == kUnhandled; }

cTest::cTest(cKeyReader& keys) : mi_Signal("cTest::mi_Signal"), mi_Keys(keys) {}

// The number slot goes first; the members then go in reverse order of declaration.
cTest::~cTest() { delete mp_NumberSlot; }

void cTest::Run() {
  Print(" ********************************************************************\n");
  Print("   This demo uses handlers for keyboard events.\n");
  Print("   Please press letter, number and other keys !\n");
  Print("   The '-' and '+' keys delete / create the class for handling numbers.\n");
  Print("   If you press keys quicker than 200 milliseconds they are blocked.\n");
  Print("   This demonstrates a 'timeout' which can optionally be set for events.\n");
  Print("   Exit program with Escape.\n");
  Print(" ********************************************************************\n\n");

  CreateNumberSlot(true);
  mi_Signal.Connect(&mi_LetterSlot, true);
  mi_Signal.Connect(&mi_ErrorSlot, true);
  mi_Signal.SetCombiner(event::cFreeFunctor<bool, int*, int>(&ContinueWhileUnhandled),
                        kInitialResult);
  mi_Signal.SetTimeout(kTimeoutMs, kBlockedResult);

  for (;;) {
    const int code = mi_Keys.ReadKey();
    // The end of the input ends the loop like Escape; its -1 must not become the key 255.
    if (code < 0) {
      return;
    }
    const auto key = static_cast<unsigned char>(code & 0xFF);
    if (key == kEscape) {
      return;
    }
    if (key == kCreate) {
      if (mp_NumberSlot != nullptr) {
        Print("'+' Number Handler already exists\n");
        continue;
      }
      Print("\n'+' Now creating new Number Handler\n");
      CreateNumberSlot(false);
      PrintListing();
    } else if (key == kDelete) {
      if (mp_NumberSlot == nullptr) {
        Print("'-' Number Handler is already deleted\n");
        continue;
      }
      Print("\n'-' Now deleting Number Handler\n");
      delete mp_NumberSlot;
      mp_NumberSlot = nullptr;
      PrintListing();
    } else if (mi_Signal.Invoke(key) == kBlockedResult) {
      Print("Blocked ! You typed too quickly !\n");
    }
  }
}

// Without memory for the slot the program goes on without a number handler, as the listing then
// shows: connecting a null peer changes nothing.
void cTest::CreateNumberSlot(bool atEnd) {
  mp_NumberSlot = new (std::nothrow) cNumberSlot;
  mi_Signal.Connect(mp_NumberSlot, atEnd);
}

void cTest::PrintListing() {
  char listing[kListingSize] = {};
  mi_Signal.Describe(listing, kListingSize);
  Print("%s", listing);
  Print("\n\n");
}

}  // namespace demo

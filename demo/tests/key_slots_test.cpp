/*
 * Checks the three key handlers one at a time, without a signal. Each table row names a handler
 * and a key and gives the result and the exact text expected; the fixture finds the handler by
 * name and the test calls it through the base interface. Output is captured and taken after each
 * call, so every row is compared with its own text only.
 */
#include "demo/key_slots.h"

#include <gtest/gtest.h>

#include <string>

#include "demo/tests/captured_output.h"

namespace {

struct cKeyCase {
  const char* Slot;
  // An int, so that the trace shows a number; every value fits a byte, and the cast at the call
  // changes none.
  int Key;
  int Result;
  const char* Output;
};

// The keys sit on both sides of each limit: '/' and ':' enclose the digits, 64 and 91 the
// capitals, 96 and 123 the small letters, and 31 and 127 the printable range.
const cKeyCase kKeyCases[] = {
    {"NumberSlot", '0', 2, "Found number '0'\n"},
    {"NumberSlot", '9', 2, "Found number '9'\n"},
    {"NumberSlot", '/', 1, ""},
    {"NumberSlot", ':', 1, ""},
    {"NumberSlot", '%', 1, ""},
    {"NumberSlot", 'a', 1, ""},
    {"NumberSlot", 0, 1, ""},
    {"NumberSlot", 228, 1, ""},
    {"NumberSlot", 255, 1, ""},
    {"LetterSlot", 'a', 2, "Received letter 'A'\n"},
    {"LetterSlot", 'A', 2, "Received letter 'A'\n"},
    {"LetterSlot", 'z', 2, "Received letter 'Z'\n"},
    {"LetterSlot", 'Z', 2, "Received letter 'Z'\n"},
    {"LetterSlot", 'q', 2, "Received letter 'Q'\n"},
    {"LetterSlot", 64, 1, ""},
    {"LetterSlot", 91, 1, ""},
    {"LetterSlot", 96, 1, ""},
    {"LetterSlot", 123, 1, ""},
    {"LetterSlot", '%', 1, ""},
    {"LetterSlot", '5', 1, ""},
    {"LetterSlot", 0, 1, ""},
    {"LetterSlot", 228, 1, ""},
    {"LetterSlot", 255, 1, ""},
    {"ErrorSlot", ' ', 2, "No handler for ' '\n"},
    {"ErrorSlot", '~', 2, "No handler for '~'\n"},
    {"ErrorSlot", '%', 2, "No handler for '%'\n"},
    {"ErrorSlot", 'a', 2, "No handler for 'a'\n"},
    {"ErrorSlot", 31, 2, "No handler for ASCII code 31\n"},
    {"ErrorSlot", 127, 2, "No handler for ASCII code 127\n"},
    {"ErrorSlot", 0, 2, "No handler for ASCII code 0\n"},
    {"ErrorSlot", 13, 2, "No handler for ASCII code 13\n"},
    {"ErrorSlot", 228, 2, "No handler for ASCII code 228\n"},
    {"ErrorSlot", 255, 2, "No handler for ASCII code 255\n"},
};

class KeySlots : public testing::Test {
 protected:
  // Every handler is reached the way a signal reaches it: through the endpoint interface.
  event::cEventBase<int, unsigned char>& SlotNamed(const std::string& name) {
    if (name == "NumberSlot") {
      return mi_Number;
    }
    if (name == "LetterSlot") {
      return mi_Letter;
    }
    // Every other name ends up here, a misspelt one too.
    return mi_Error;
  }

  demo::cNumberSlot mi_Number;
  demo::cLetterSlot mi_Letter;
  demo::cErrorSlot mi_Error;
};

TEST_F(KeySlots, AnswerEachKeyWithTheTabledResultAndLine) {
  test::cCapturedOutput output;
  for (const cKeyCase& row : kKeyCases) {
    SCOPED_TRACE(std::string(row.Slot) + " key " + std::to_string(row.Key));
    auto& slot = SlotNamed(row.Slot);
    // Stops the test if the lookup fell back to the wrong handler, before its answers are
    // compared.
    ASSERT_STREQ(slot.GetName(), row.Slot);
    EXPECT_EQ(slot.Invoke(static_cast<unsigned char>(row.Key)), row.Result);
    // For a declined key the expected text is empty, so a handler that prints and then declines
    // fails.
    EXPECT_EQ(output.Take(), row.Output);
  }
}

TEST_F(KeySlots, StartNamedValidAndUnlinked) {
  for (const char* name : {"NumberSlot", "LetterSlot", "ErrorSlot"}) {
    SCOPED_TRACE(name);
    auto& slot = SlotNamed(name);
    EXPECT_STREQ(slot.GetName(), name);
    EXPECT_TRUE(slot.IsValid());
    // No peers yet: building a handler does not connect it to anything.
    EXPECT_EQ(slot.GetPeerCount(), 0U);
    EXPECT_EQ(slot.GetIsSignal(), 0);
    EXPECT_EQ(slot.GetTimeout(), 0U);
  }
}

}  // namespace

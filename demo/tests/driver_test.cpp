/*
 * Runs the whole keyboard loop against scripted keys and a fake clock, and compares everything it
 * prints with the exact expected text. Each read takes one key and sets the clock to that key's
 * time, so the gaps between keys are exact and no test has to wait. The fixture's Run builds the
 * reader and the driver, lets the loop finish, and then checks how many keys were left over. The
 * last test calls the combiner directly, without a driver.
 */
#include "demo/driver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "demo/tests/captured_output.h"
#include "tests/test_support.h"

namespace {

// What a key reader returns at the end of the input, outside the range of key codes.
constexpr int kEndOfInput = -1;

// Keys typed at set times: each read moves the fake clock to its key's time. A read after the
// end of the input is a fault of the loop; it gets Escape so that the run still ends.
class cScriptedKeys final : public demo::cKeyReader {
 public:
  struct cKey {
    // A time on the fake clock, not a delay after the previous key.
    double AtMs;
    int Code;
  };

  cScriptedKeys(test::cFakeClock& clock, std::vector<cKey> keys)
      : mi_Clock(clock), mi_Keys(std::move(keys)) {}

  // The clock is set before the key is returned, so a time check made after the read sees this
  // key's time.
  int ReadKey() override {
    if (mi_Next == mi_Keys.size()) {
      ADD_FAILURE() << "the loop read past the end of its input";
      return 27;
    }
    const cKey& key = mi_Keys[mi_Next++];
    mi_Clock.Set(key.AtMs);
    return key.Code;
  }

  std::size_t Unread() const { return mi_Keys.size() - mi_Next; }

 private:
  // Held by reference, so the clock must outlive the reader; in the fixture it is a member and the
  // reader a local of Run.
  test::cFakeClock& mi_Clock;
  std::vector<cKey> mi_Keys;
  std::size_t mi_Next = 0;
};

const char* const kBanner =
    " ********************************************************************\n"
    "   This demo uses handlers for keyboard events.\n"
    "   Please press letter, number and other keys !\n"
    "   The '-' and '+' keys delete / create the class for handling numbers.\n"
    "   If you press keys quicker than 200 milliseconds they are blocked.\n"
    "   This demonstrates a 'timeout' which can optionally be set for events.\n"
    "   Exit program with Escape.\n"
    " ********************************************************************\n\n";

class Driver : public testing::Test {
 protected:
  // Plays the keys through a fresh driver and returns all that was printed. The caller passes in
  // unread the number of keys that must remain after the loop ends, 0 unless it scripts some
  // behind the Escape.
  std::string Run(std::vector<cScriptedKeys::cKey> keys, std::size_t unread = 0) {
    cScriptedKeys reader(mi_Clock, std::move(keys));
    {
      // The inner scope destroys the driver before the output is taken, so anything its
      // destruction printed would show up in the comparison.
      demo::cTest test(reader);
      test.Run();
    }
    EXPECT_EQ(reader.Unread(), unread);
    return mi_Output.Take();
  }

  test::cFakeClock mi_Clock;
  test::cCapturedOutput mi_Output;
};

TEST_F(Driver, PrintsTheWorkedExample) {
  // Keys 300 ms apart, except '8' just after '7', and the cursor-up pair and Escape at once.
  const std::string output = Run({{1000, '5'},
                                  {1300, 'q'},
                                  {1600, '%'},
                                  {1900, '-'},
                                  {2200, '5'},
                                  {2500, '-'},
                                  {2800, '+'},
                                  {3100, '+'},
                                  {3400, '7'},
                                  {3450, '8'},
                                  {3700, 13},
                                  {4000, 224},
                                  {4000, 72},
                                  {4000, 27},
                                  {4300, 'x'}},
                                 1);
  // '8' comes 50 ms after '7' and is blocked. Code 72 comes 0 ms after 224 and is blocked too;
  // otherwise it would be reported as the letter 'H'. Escape arrives at that same moment and still
  // ends the loop, which leaves 'x' as the one unread key.
  EXPECT_EQ(output, std::string(kBanner) +
                        "Found number '5'\n"
                        "Received letter 'Q'\n"
                        "No handler for '%'\n"
                        "\n"
                        "'-' Now deleting Number Handler\n"
                        "Signal cTest::mi_Signal is connected to: LetterSlot, ErrorSlot\n"
                        "\n"
                        "No handler for '5'\n"
                        "'-' Number Handler is already deleted\n"
                        "\n"
                        "'+' Now creating new Number Handler\n"
                        "Signal cTest::mi_Signal is connected to: NumberSlot, LetterSlot, "
                        "ErrorSlot\n"
                        "\n"
                        "'+' Number Handler already exists\n"
                        "Found number '7'\n"
                        "Blocked ! You typed too quickly !\n"
                        "No handler for ASCII code 13\n"
                        "No handler for ASCII code 224\n"
                        "Blocked ! You typed too quickly !\n");
}

// A blocked key counts as the previous key; '+' and '-' are never blocked and do not count.
TEST_F(Driver, BlocksKeysCloserThanTheTimeout) {
  // 'b' comes 199 ms after 'a' and is blocked; 'c' comes exactly 200 ms after 'b' and passes,
  // though 'b' itself was blocked. Key 3 at 1599 is 200 ms after 'c' and passes, but would be only
  // 197 ms after the last '-' if that key counted.
  const std::string output = Run({{1000, 'a'},
                                  {1199, 'b'},
                                  {1399, 'c'},
                                  {1400, '+'},
                                  {1401, '-'},
                                  {1402, '-'},
                                  {1599, 3},
                                  {1600, 27}});
  EXPECT_EQ(output, std::string(kBanner) +
                        "Received letter 'A'\n"
                        "Blocked ! You typed too quickly !\n"
                        "Received letter 'C'\n"
                        "'+' Number Handler already exists\n"
                        "\n'-' Now deleting Number Handler\n"
                        "Signal cTest::mi_Signal is connected to: LetterSlot, ErrorSlot\n\n"
                        "'-' Number Handler is already deleted\n"
                        "No handler for ASCII code 3\n");
}

// The end code has to be told apart before the key is cut to a byte: -1 would become 255 and print
// a fallback line, which the expected text does not have.
TEST_F(Driver, EndsLikeEscapeWhenTheInputEnds) {
  const std::string output = Run({{1000, '5'}, {1300, kEndOfInput}});
  EXPECT_EQ(output, std::string(kBanner) + "Found number '5'\n");
}

// Only the low byte of a read counts as the key.
TEST_F(Driver, KeepsTheLowByteOfAKey) {
  // 0x100 + 'k' is 363, whose low byte is 107, the letter again; 0x100 + 27 likewise ends the loop
  // as Escape.
  const std::string output = Run({{1000, 0x100 + 'k'}, {1300, 0x100 + 27}});
  EXPECT_EQ(output, std::string(kBanner) + "Received letter 'K'\n");
}

TEST_F(Driver, IsSilentWithoutRun) {
  // With no keys scripted, even a single read would fail the test.
  cScriptedKeys reader(mi_Clock, {});
  { demo::cTest test(reader); }
  EXPECT_EQ(mi_Output.Take(), "");
}

TEST(ContinueWhileUnhandled, GoesOnOnlyAfterADeclinedKeyAndKeepsTheResult) {
  for (const int peerResult : {0, 1, 2, 3, -1}) {
    SCOPED_TRACE(peerResult);
    // Starts at 1, so a combiner that copied the peer's result would be caught by the values other
    // than 1.
    int result = 1;
    EXPECT_EQ(demo::ContinueWhileUnhandled(&result, peerResult), peerResult == 1);
    EXPECT_EQ(result, 1);
  }
}

}  // namespace

// The owner record and the misuse handler. The checks are on here whatever the build type, as a
// user may ask for them before the first include.
#define EVENT_THREAD_CHECKS 1
#include "event/thread_owner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

using test::cMisuseLog;

// Runs @p work on a second thread and waits for it.
template <class TWork>
void OnSecondThread(TWork work) {
  // The thread runs its own copy of the callable, but what a lambda captured by reference is still
  // the caller's. The join keeps those locals alive for the whole run and makes the thread's
  // writes, logged messages included, visible to the caller afterwards.
  std::thread thread(work);
  thread.join();
}

// One row: Size is the capacity told to the formatter, which may be less than the real buffer,
// Whole the expected return value and Text the expected contents.
struct cFormatCase {
  const char* Label;
  bool IsSignal;
  const char* Name;
  std::size_t Size;
  bool Whole;
  const char* Text;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label instead of the
// bytes of the struct.
void PrintTo(const cFormatCase& c, std::ostream* out) { *out << c.Label; }

class FormatEndpointMisuse : public ::testing::TestWithParam<cFormatCase> {};

TEST_P(FormatEndpointMisuse, WritesTheTextOrATerminatedPrefix) {
  const cFormatCase& row = GetParam();
  char buffer[event::kMisuseTextBytes];
  // With no zero byte left in the buffer beforehand, the terminator that the string comparison
  // finds must have been written by the call.
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  EXPECT_EQ(event::FormatEndpointMisuse(buffer, row.Size, row.IsSignal, row.Name), row.Whole);
  EXPECT_STREQ(buffer, row.Text);
}

// Size counts the terminator: 17 leaves room for 16 characters, the 14 of "event: Signal " and
// "Lo". Labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormatEndpointMisuse,
    ::testing::Values(
        cFormatCase{"Signal", true, "cTest::mi_Signal", event::kMisuseTextBytes, true,
                    "event: Signal cTest::mi_Signal used on a thread that does not own it"},
        cFormatCase{"Slot", false, "LetterSlot", event::kMisuseTextBytes, true,
                    "event: Slot LetterSlot used on a thread that does not own it"},
        // 51 characters and the terminator fill 52 bytes exactly.
        cFormatCase{"ExactFit", false, "A", 52, true,
                    "event: Slot A used on a thread that does not own it"},
        cFormatCase{"OneByteShort", false, "A", 51, false,
                    "event: Slot A used on a thread that does not own i"},
        cFormatCase{"CutInTheName", true, "LongName", 17, false, "event: Signal Lo"}),
    [](const ::testing::TestParamInfo<cFormatCase>& info) { return info.param.Label; });

TEST(FormatEndpointMisuseEdge, AnEmptyBufferIsNotWritten) {
  char byte = 'x';
  EXPECT_FALSE(event::FormatEndpointMisuse(&byte, 0, true, "Signal"));
  EXPECT_EQ(byte, 'x');
}

TEST(MisuseHandler, SetReturnsThePreviousOneAndNullStandsForTheDefault) {
  // The unary plus turns a captureless lambda into a plain function pointer, which can be compared
  // with what SetMisuseHandler returns.
  const auto first = +[](const char* /*message*/) {};
  const auto second = +[](const char* /*message*/) {};
  // Expecting null here relies on earlier tests having put the handler back, as cMisuseLog does in
  // its destructor.
  EXPECT_EQ(event::SetMisuseHandler(first), nullptr);
  EXPECT_EQ(event::SetMisuseHandler(second), first);
  EXPECT_EQ(event::SetMisuseHandler(nullptr), second);
  // The default is reported as null, and it stays installed for the tests that follow.
  EXPECT_EQ(event::SetMisuseHandler(nullptr), nullptr);
}

// GoogleTest runs suites whose names end in DeathTest first, before other tests start threads.
TEST(MisuseHandlerDeathTest, TheDefaultPrintsTheTextAndAborts) {
  // The statement runs in a child process, whose error output must match the pattern. A handler
  // that returns would let the child survive and fail the test.
  EXPECT_DEATH(event::detail::ReportMisuse("event: queue used on a thread that does not own it"),
               "^event: queue used on a thread that does not own it\n$");
}

TEST(ThreadOwner, OnlyAnotherThreadCallsTheHandlerWithTheGivenText) {
  const cMisuseLog log;
  const event::cThreadOwner owner;
  owner.Check("on the owner");
  owner.CheckEndpoint(true, "Quiet");
  EXPECT_TRUE(owner.IsCurrent());
  // Starts as true so that only a write from the second thread can satisfy the check below.
  bool current = true;
  OnSecondThread([&] {
    current = owner.IsCurrent();
    owner.Check("event: queue used on a thread that does not own it");
    owner.CheckEndpoint(true, "cTest::mi_Signal");
    owner.CheckEndpoint(false, "LetterSlot");
  });
  EXPECT_FALSE(current);
  // Comparing the whole list also proves that the owner's own two checks logged nothing.
  EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{
                "event: queue used on a thread that does not own it",
                "event: Signal cTest::mi_Signal used on a thread that does not own it",
                "event: Slot LetterSlot used on a thread that does not own it"}));
}

TEST(ThreadOwner, AdoptMovesOwnershipToTheCallingThread) {
  const cMisuseLog log;
  event::cThreadOwner owner;
  OnSecondThread([&] {
    owner.Adopt();
    owner.Check("second thread after adopting");
  });
  EXPECT_FALSE(owner.IsCurrent());
  // The recording handler returns, so the test can go on and adopt the owner back.
  owner.Check("first thread after the second adopted");
  owner.Adopt();
  owner.Check("first thread after adopting back");
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"first thread after the second adopted"});
}

// A thread started after the owner ended may get the ended thread's stack and thread-local
// storage at the same addresses; it is another thread all the same.
TEST(ThreadOwner, AThreadStartedAfterTheOwnerEndedIsNotTheOwner) {
  const cMisuseLog log;
  event::cThreadOwner owner;
  // Whether addresses are reused is up to the system, so several rounds give it more chances. Each
  // adopting thread is joined before the next one starts.
  for (int round = 0; round < 8; ++round) {
    OnSecondThread([&] { owner.Adopt(); });
    bool current = true;
    OnSecondThread([&] {
      current = owner.IsCurrent();
      owner.Check("a later thread");
    });
    EXPECT_FALSE(current) << "round " << round;
  }
  // Eight copies, one message for each round.
  EXPECT_EQ(log.Messages(), std::vector<std::string>(8, "a later thread"));
}

}  // namespace

/*
 * Checks that the holder cFunctor calls what was bound to it and answers IsBound for that binding
 * alone. The bindable functions append an entry to the shared gCalls log and return a code that
 * tells their arity, so a test can see both which target ran and what came back. A table pairs
 * each binding with its expected kind, arity and log tag, and the two parameterized tests run over
 * every row. The plain tests after it cover rebinding, copies, object layout, placeholder
 * arguments and references, and those that read the log clear it first.
 */
#include "event/functor.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using tHolder = event::cFunctor<int, int, int, int, int, int>;
using tFree = event::cFreeFunctor<int, int, int, int, int, int>;

// Every bound callable appends "<kind><arity>:<arguments>" here and returns 100 + arity.
std::vector<std::string> gCalls;

// Each argument is followed by a comma, so Record("S2", {7, 8}) logs "S2:7,8," and a call without
// arguments logs just "S0:".
std::string Record(const std::string& tag, std::initializer_list<int> args) {
  std::string entry = tag + ":";
  for (int arg : args) {
    entry += std::to_string(arg) + ",";
  }
  gCalls.push_back(entry);
  return entry;
}

// The comma operator drops the string from Record and yields the code. Arity 0 answers 100 rather
// than 0, which keeps it apart from the 0 of a call that reached nothing.
int Free0() { return Record("S0", {}), 100; }
int Free1(int a) { return Record("S1", {a}), 101; }
int Free2(int a, int b) { return Record("S2", {a, b}), 102; }
int Free3(int a, int b, int c) { return Record("S3", {a, b, c}), 103; }
int Free4(int a, int b, int c, int d) { return Record("S4", {a, b, c, d}), 104; }
int Free5(int a, int b, int c, int d, int e) { return Record("S5", {a, b, c, d, e}), 105; }

struct cTarget {
  int M0() { return Record("M0", {}), 100; }
  int M1(int a) { return Record("M1", {a}), 101; }
  int M2(int a, int b) { return Record("M2", {a, b}), 102; }
  int M3(int a, int b, int c) { return Record("M3", {a, b, c}), 103; }
  int M4(int a, int b, int c, int d) { return Record("M4", {a, b, c, d}), 104; }
  int M5(int a, int b, int c, int d, int e) { return Record("M5", {a, b, c, d, e}), 105; }
  int C1(int a) const { return Record("C1", {a}), 101; }
};

// The 'V' binding is for members of a virtual base: their place in the object is known only
// from the object at run time.
struct cVirtualBase {
  // Goes into the log entry, so a call that arrives with a wrong object address shows up as a
  // wrong number.
  int Value = 0;
  int Get(int a) { return Record("V1:" + std::to_string(Value), {a}), 101; }
  int GetConst(int a, int b) const { return Record("VC2:" + std::to_string(Value), {a, b}), 102; }
};
struct cLeft : virtual cVirtualBase {
  int LeftData = 1;
};
struct cRight : virtual cVirtualBase {
  int RightData = 2;
};
// Both parents inherit cVirtualBase virtually, so there is one shared Value and naming a member of
// the base is not ambiguous.
struct cDiamond : cLeft, cRight {
  int Own = 3;
};

// Calls the holder with each arity from 0 to 5, arguments 1, 2, 3, ...
std::vector<int> CallEveryArity(const tHolder& holder) {
  // A braced list is evaluated left to right, so the calls run in order of arity and element n is
  // the result of the call with n arguments.
  return {holder(),        holder(1),          holder(1, 2),
          holder(1, 2, 3), holder(1, 2, 3, 4), holder(1, 2, 3, 4, 5)};
}

std::string ExpectedArgs(int arity) {
  std::string args;
  for (int i = 1; i <= arity; ++i) {
    args += std::to_string(i) + ",";
  }
  return args;
}

using tMember = event::cMemberFunctor<cTarget, int, int, int, int, int, int>;
using tVirtual = event::cVirtualMemberFunctor<cDiamond, int, int, int, int, int, int>;

// These have static lifetime because the captureless lambdas of the table bind their addresses.
cTarget gTarget;
cDiamond gDiamond;

struct cBindingCase {
  const char* Name;
  // Builds a new holder for each test that asks, so no test sees a holder another one has changed.
  std::function<tHolder()> Make;
  char Kind;  // the one record that is set, or 0 for none
  int Arity;
  const char* Tag;  // what the call records
};

// The null rows expect the same as Empty: kind 0, nothing logged and 0 from each call. The casts
// give nullptr a signature with a definite arity.
const cBindingCase kBindings[] = {
    {"Empty", [] { return tHolder(); }, 0, 0, ""},
    {"Free0", [] { return tHolder(tFree(&Free0)); }, 'S', 0, "S0"},
    {"Free1", [] { return tHolder(tFree(&Free1)); }, 'S', 1, "S1"},
    {"Free2", [] { return tHolder(tFree(&Free2)); }, 'S', 2, "S2"},
    {"Free3", [] { return tHolder(tFree(&Free3)); }, 'S', 3, "S3"},
    {"Free4", [] { return tHolder(tFree(&Free4)); }, 'S', 4, "S4"},
    {"Free5", [] { return tHolder(tFree(&Free5)); }, 'S', 5, "S5"},
    {"Member0", [] { return tHolder(tMember(&gTarget, &cTarget::M0)); }, 'M', 0, "M0"},
    {"Member1", [] { return tHolder(tMember(&gTarget, &cTarget::M1)); }, 'M', 1, "M1"},
    {"Member2", [] { return tHolder(tMember(&gTarget, &cTarget::M2)); }, 'M', 2, "M2"},
    {"Member3", [] { return tHolder(tMember(&gTarget, &cTarget::M3)); }, 'M', 3, "M3"},
    {"Member4", [] { return tHolder(tMember(&gTarget, &cTarget::M4)); }, 'M', 4, "M4"},
    {"Member5", [] { return tHolder(tMember(&gTarget, &cTarget::M5)); }, 'M', 5, "M5"},
    {"ConstMember1", [] { return tHolder(tMember(&gTarget, &cTarget::C1)); }, 'M', 1, "C1"},
    {"VirtualBaseMember1", [] { return tHolder(tVirtual(&gDiamond, &cVirtualBase::Get)); }, 'V', 1,
     "V1:42"},
    {"VirtualBaseConstMember2",
     [] { return tHolder(tVirtual(&gDiamond, &cVirtualBase::GetConst)); }, 'V', 2, "VC2:42"},
    {"NullFunction", [] { return tHolder(tFree(static_cast<int (*)(int, int)>(nullptr))); }, 0, 0,
     ""},
    {"NullObject", [] { return tHolder(tMember(nullptr, &cTarget::M1)); }, 0, 0, ""},
    {"NullMember",
     [] { return tHolder(tMember(&gTarget, static_cast<int (cTarget::*)(int)>(nullptr))); }, 0, 0,
     ""},
    {"NullVirtualObject", [] { return tHolder(tVirtual(nullptr, &cVirtualBase::Get)); }, 0, 0, ""},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// bytes of the struct.
void PrintTo(const cBindingCase& c, std::ostream* out) { *out << c.Name; }

class FunctorBinding : public ::testing::TestWithParam<cBindingCase> {
 protected:
  // The log and gDiamond are shared by all rows. The 42 has to agree with the "V1:42" and "VC2:42"
  // tags in the table.
  void SetUp() override {
    gCalls.clear();
    gDiamond.Value = 42;
  }
};

TEST_P(FunctorBinding, AnswersQueriesForExactlyItsOwnKindAndArity) {
  const cBindingCase& c = GetParam();
  const tHolder holder = c.Make();
  EXPECT_EQ(holder.IsBound(), c.Kind != 0);
  // Lower-case letters, 'X' and the arities -1 and 6 match no row. '\0' equals the Kind of the
  // unbound rows, which is why the expectation also asks for c.Kind != 0.
  for (char kind : {'S', 'M', 'V', 's', 'm', 'v', 'X', '\0'}) {
    for (int arity = -1; arity <= 6; ++arity) {
      EXPECT_EQ(holder.IsBound(kind, arity), kind == c.Kind && c.Kind != 0 && arity == c.Arity)
          << "kind '" << kind << "' arity " << arity;
    }
  }
}

TEST_P(FunctorBinding, CallsOnlyWithItsArityAndPassesArgumentsInOrder) {
  const cBindingCase& c = GetParam();
  const std::vector<int> results = CallEveryArity(c.Make());
  for (int arity = 0; arity <= 5; ++arity) {
    const bool matches = c.Kind != 0 && arity == c.Arity;
    // For Free2 the results are 0, 0, 102, 0, 0, 0.
    EXPECT_EQ(results[static_cast<std::size_t>(arity)], matches ? 100 + arity : 0)
        << "arity " << arity;
  }
  if (c.Kind != 0) {
    // Comparing the whole log also shows that the five calls with other arities never reached the
    // target. Free2 leaves the single entry "S2:1,2,".
    EXPECT_EQ(gCalls, std::vector<std::string>{std::string(c.Tag) + ":" + ExpectedArgs(c.Arity)});
  } else {
    EXPECT_TRUE(gCalls.empty());
  }
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Table, FunctorBinding, ::testing::ValuesIn(kBindings),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Functor, AssigningABindingReplacesWhateverWasHeld) {
  gCalls.clear();
  tHolder holder = tFree(&Free2);
  // Both bindings have arity 2, so the checks below can tell them apart by kind alone.
  holder = tMember(&gTarget, &cTarget::M2);
  EXPECT_FALSE(holder.IsBound('S', 2));
  EXPECT_TRUE(holder.IsBound('M', 2));
  EXPECT_EQ(holder(7, 8), 102);
  EXPECT_EQ(gCalls, std::vector<std::string>{"M2:7,8,"});

  holder = tHolder();
  EXPECT_FALSE(holder.IsBound());
  EXPECT_EQ(holder(7, 8), 0);
}

TEST(Functor, ACopyCallsTheSameTargetAndRebindingItLeavesTheOriginal) {
  gCalls.clear();
  const tHolder original = tMember(&gTarget, &cTarget::M1);
  tHolder copy = original;
  EXPECT_EQ(copy(5), 101);
  copy = tFree(&Free1);
  EXPECT_EQ(copy(6), 101);
  EXPECT_EQ(original(7), 101);
  EXPECT_TRUE(original.IsBound('M', 1));
  EXPECT_EQ(gCalls, (std::vector<std::string>{"M1:5,", "S1:6,", "M1:7,"}));
}

TEST(Functor, VirtualBindingFollowsTheObjectsOwnLayout) {
  gCalls.clear();
  // Two objects whose virtual base sits at different offsets from the bound class's start.
  struct cMore : cDiamond {
    // Makes the object larger than a cDiamond, which moves the virtual base further from the start
    // on common ABIs.
    char Padding[40] = {};
  };
  cDiamond plain;
  plain.Value = 5;
  const event::cFunctor<int, int> throughPlain =
      event::cVirtualMemberFunctor<cDiamond, int, int>(&plain, &cVirtualBase::Get);
  EXPECT_EQ(throughPlain(1), 101);
  cMore more;
  more.Value = 6;
  // The binding knows the object only as a cLeft, though it is a cMore, so the base has to be
  // located through the object itself.
  const event::cFunctor<int, int> throughMore =
      event::cVirtualMemberFunctor<cLeft, int, int>(&more, &cVirtualBase::Get);
  EXPECT_EQ(throughMore(2), 101);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"V1:5:1,", "V1:6:2,"}));
}

struct cPlaceholderUser {
  // The placeholder counts as a parameter, which makes this a member of arity 2.
  int Take(int a, event::cNoArg /*unused*/) { return a * 2; }
};

TEST(Functor, PlaceholderPositionsCompileAndPassOn) {
  cPlaceholderUser user;
  const event::cFunctor<int, int> holder =
      event::cMemberFunctor<cPlaceholderUser, int, int>(&user, &cPlaceholderUser::Take);
  // Passing the placeholder explicitly gives arity 2 and reaches Take, 21 * 2 = 42. One argument
  // or five is another arity and answers 0.
  EXPECT_EQ(holder(21, event::cNoArg{}), 42);
  EXPECT_EQ(holder(21), 0);
  EXPECT_EQ(holder(21, {}, {}, {}, {}), 0);
}

TEST(Functor, ReferenceArgumentsAreNotCopied) {
  struct cAppender {
    void Add(std::string& text) { text += "!"; }
  } appender;
  const event::cFunctor<void, std::string&> holder =
      event::cMemberFunctor<cAppender, void, std::string&>(&appender, &cAppender::Add);
  // Had the string been copied on the way, this one would still read "hi" after the call.
  std::string text = "hi";
  holder(text);
  EXPECT_EQ(text, "hi!");
}

}  // namespace

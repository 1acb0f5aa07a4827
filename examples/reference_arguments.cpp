// Slots that change what the caller passed: a family argument that is a reference to a non-const
// value reaches every handler that takes it so, and each sees what the earlier ones made of it.
#include <string>

#include "check.h"
#include "event/event.h"

namespace {

struct cTitle {
  void Decorate(std::string& text) const { text = Open + text + Close; }
  std::string Open = "[";
  std::string Close = "]";
};

}  // namespace

int main() {
  event::cSignal<void, std::string&> decorate("Decorate");
  cTitle title;
  event::cSlot<void, std::string&> brackets(&title, &cTitle::Decorate, "Brackets");
  auto shout = event::MakeSlot<void, std::string&>([](std::string& text) { text += "!"; }, "Shout");
  std::size_t seen = 0;
  // Takes the argument as a const reference: reads the caller's object as it stands then.
  auto measure = event::MakeSlot<void, std::string&>(
      [&seen](const std::string& text) { seen = text.size(); }, "Measure");
  decorate.Connect(&brackets, true);
  decorate.Connect(&shout, true);
  decorate.Connect(&measure, true);

  std::string text = "news";
  decorate.Invoke(text);
  bool ok = example::Check(text == "[news]!", "the caller's string was changed by both slots");
  ok = example::Check(seen == text.size(), "a later slot saw the changes") && ok;
  return ok ? 0 : 1;
}

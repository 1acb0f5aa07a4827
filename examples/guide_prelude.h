// What the guide's examples take as given: the receivers, models and signals they talk about.
// Each example is compiled inside a function of namespace guide, which sees these first.
#ifndef EVENT_EXAMPLES_GUIDE_PRELUDE_H
#define EVENT_EXAMPLES_GUIDE_PRELUDE_H

#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "event/event.h"
#include "event/queue.h"

namespace guide {

struct cText {
  void Set(const std::string& text) { Value = text; }
  std::string Value;
};
struct cBar {
  void Set(int percent) { Percent = percent; }
  int Percent = 0;
};
struct cFrame {
  int Number = 0;
};
struct cStepper {
  void Step(const cFrame& /*frame*/) {}
  void Draw(const cFrame& /*frame*/) {}
};
struct cDocument {
  event::tSignal<void(const std::string&)> Renamed{"Renamed"};
  event::tSignal<void()> Saved{"Saved"};
};
struct cView {
  int Show(int value) { return value; }
};
struct cModel {
  event::tSignal<void(int)> Changed{"Changed"};
  void Reload() {}
};
using cDisplay = cView;

inline int Log(int value) { return value; }
inline bool Sum(int* total, int result) {
  *total += result;
  return true;
}

inline cText title;
inline cBar bar;
inline cStepper world, scene, hud;
inline cModel model;
inline cDisplay display;
inline event::cSignal<int, int> changed("Changed");
inline event::cSignal<int, int> signal("Signal");
inline event::cSignal<void, int> progress("Progress");
inline event::cQueue queue(64);
// The callable an example names the type of after another example made it.
inline auto onDone = [](int percent) { bar.Set(percent); };

}  // namespace guide

#endif

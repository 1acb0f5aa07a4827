// The handler class of the raw floor and the delegates' function, compiled apart from the loops
// that call them.
#include "raw_floor.h"

#include "bench.h"

namespace bench {

namespace {
class cHandler final : public iHandler {
 public:
  int Call(int value) override { return mi_Work.Add(value); }

 private:
  cWork mi_Work;
};
int CallWork(void* object, int value) { return static_cast<cWork*>(object)->Add(value); }
}  // namespace

iHandler* NewHandlers(int count) { return new cHandler[static_cast<unsigned>(count)]; }
void DeleteHandlers(iHandler* handlers) { delete[] static_cast<cHandler*>(handlers); }
iHandler* HandlerAt(iHandler* handlers, int position) {
  return static_cast<cHandler*>(handlers) + position;
}

cDelegate::tFunction WorkAdd() { return &CallWork; }

}  // namespace bench

// The handler class of the raw floor and the delegates' function, compiled apart from the loops
// that call them.
#include "raw_floor.h"

#include <new>

#include "bench.h"

namespace bench {

namespace {
class cHandler final : public iHandler {
 public:
  int Call(int value) override { return mi_Work.Add(value); }

 private:
  cWork mi_Work;
};
static_assert(sizeof(cHandler) <= kHandlerSize && alignof(cHandler) <= alignof(cHandlerStorage));

int CallWork(void* object, int value) { return static_cast<cWork*>(object)->Add(value); }
}  // namespace

iHandler* NewHandlers(int count) { return new cHandler[static_cast<unsigned>(count)]; }
void DeleteHandlers(iHandler* handlers) { delete[] static_cast<cHandler*>(handlers); }
iHandler* HandlerAt(iHandler* handlers, int position) {
  return static_cast<cHandler*>(handlers) + position;
}

iHandler* ConstructHandler(cHandlerStorage& storage) { return new (storage.Bytes) cHandler; }
void DestroyHandler(iHandler* handler) { static_cast<cHandler*>(handler)->~cHandler(); }

cDelegate::tFunction WorkAdd() { return &CallWork; }

}  // namespace bench

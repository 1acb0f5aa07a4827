// The raw floor: handlers behind an abstract interface, called through a vector of pointers, and
// the plain loop of delegates, each an object pointer and a function pointer.
#ifndef EVENT_BENCH_RAW_FLOOR_H
#define EVENT_BENCH_RAW_FLOOR_H

#include <cstddef>

namespace bench {

class iHandler {
 public:
  virtual int Call(int value) = 0;

 protected:
  ~iHandler() = default;
};

// The handler's class lives in raw_floor.cpp, out of the compiler's sight where the calls are
// made, so every call stays a real virtual call.
iHandler* NewHandlers(int count);
void DeleteHandlers(iHandler* handlers);
iHandler* HandlerAt(iHandler* handlers, int position);

// Room for one handler in the caller's own storage, so that its construction can be measured
// without an allocation, as a signal or a slot on the stack is.
constexpr std::size_t kHandlerSize = 2 * sizeof(void*);
struct alignas(void*) cHandlerStorage {
  unsigned char Bytes[kHandlerSize];
};
iHandler* ConstructHandler(cHandlerStorage& storage);
void DestroyHandler(iHandler* handler);

// What the fastest signal libraries keep per slot: the object and a function that calls the
// object's member on it.
class cDelegate {
 public:
  using tFunction = int (*)(void* object, int value);

  cDelegate(void* object, tFunction function) : mp_Object(object), mp_Function(function) {}
  int Call(int value) const { return mp_Function(mp_Object, value); }

 private:
  void* mp_Object;
  tFunction mp_Function;
};

// The delegates' function, which calls cWork::Add on its object; it is compiled in raw_floor.cpp,
// so the loop that calls it sees only a pointer and makes a real indirect call.
cDelegate::tFunction WorkAdd();

}  // namespace bench

#endif

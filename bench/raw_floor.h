// The raw floor: handlers behind an abstract interface, called through a vector of pointers.
#ifndef EVENT_BENCH_RAW_FLOOR_H
#define EVENT_BENCH_RAW_FLOOR_H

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

}  // namespace bench

#endif

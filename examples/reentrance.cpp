// An endpoint that is called again while it runs does no work the second time and answers its
// busy result at once, so a feedback loop through a signal ends after one round.
#include <cstdio>

#include "check.h"
#include "event/event.h"

namespace {

using tMessageSignal = event::cSignal<int, int>;

// Answers every message by emitting a reply on the signal that delivered it.
class cEcho final : public event::cSlot<int, int> {
 public:
  explicit cEcho(tMessageSignal& channel)
      : cSlot(this, &cEcho::Reply, "Echo"), mi_Channel(channel) {}
  int Calls = 0;
  int ReplyResult = 0;

 private:
  int Reply(int message) {
    ++Calls;
    ReplyResult = mi_Channel.Invoke(message + 1);
    std::printf("echo got %d; the reply returned %d\n", message, ReplyResult);
    return 0;
  }

  tMessageSignal& mi_Channel;
};

}  // namespace

int main() {
  tMessageSignal channel("Channel");
  cEcho echo(channel);
  channel.Connect(&echo, true);

  channel.Invoke(1);
  bool ok = example::Check(echo.Calls == 1, "the reply did not reach Echo again");
  ok = example::Check(echo.ReplyResult == channel.GetBusyResult(),
                      "the reply returned the signal's busy result") &&
       ok;
  ok = example::Check(!channel.IsBusy(), "the signal is free again after the emission") && ok;

  channel.Invoke(5);
  ok = example::Check(echo.Calls == 2, "the next emission runs as usual") && ok;
  return ok ? 0 : 1;
}

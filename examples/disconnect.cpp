// Undoing links by hand: Disconnect removes one link from both sides, DisconnectAll every link
// of an endpoint, and a slot may unlink itself while the signal is calling it.
#include "check.h"
#include "event/event.h"

namespace {

using tAlarmSignal = event::cSignal<void, int>;

// A slot that answers the first alarm only: it unlinks itself from inside its own call, which
// still counts as called; the rest of the emission goes on.
class cOneShot final : public event::cSlot<void, int> {
 public:
  explicit cOneShot(tAlarmSignal& alarm)
      : cSlot(this, &cOneShot::OnAlarm, "OneShot"), mi_Alarm(alarm) {}
  int Heard = 0;

 private:
  void OnAlarm(int /*level*/) {
    ++Heard;
    Disconnect(&mi_Alarm);
  }

  tAlarmSignal& mi_Alarm;
};

}  // namespace

int main() {
  tAlarmSignal fire("Fire");
  tAlarmSignal flood("Flood");
  int sirenCalls = 0;
  auto siren = event::MakeSlot<void, int>([&sirenCalls](int) { ++sirenCalls; }, "Siren");
  cOneShot once(fire);
  fire.Connect(&once, true);
  fire.Connect(&siren, true);
  flood.Connect(&siren, true);

  fire.Invoke(3);
  fire.Invoke(4);
  bool ok = example::Check(once.Heard == 1 && once.GetPeerCount() == 0,
                           "the one-shot heard one alarm and is no longer linked");
  ok = example::Check(sirenCalls == 2, "the siren, after it in the list, heard both") && ok;

  // Either side may undo a link; asking again, or about an endpoint never linked, answers false.
  ok = example::Check(siren.Disconnect(&flood), "the siren leaves the flood alarm") && ok;
  ok = example::Check(!flood.Disconnect(&siren) && flood.GetPeerCount() == 0,
                      "so the flood alarm has no link left to it") &&
       ok;

  // DisconnectAll unlinks an endpoint from everything; Connect links it again as before.
  flood.Connect(&siren, true);
  siren.DisconnectAll();
  fire.Invoke(5);
  flood.Invoke(5);
  ok = example::Check(sirenCalls == 2 && fire.GetPeerCount() == 0,
                      "the unlinked siren stays silent") &&
       ok;
  fire.Connect(&siren, true);
  fire.Invoke(6);
  ok = example::Check(sirenCalls == 3, "linked again, it sounds again") && ok;
  return ok ? 0 : 1;
}

// Member functions as slots: a class derives from its slot, or holds slots as members, and a
// signal calls every linked slot in order with the arguments of the emission.
#include <cstdio>

#include "check.h"
#include "event/event.h"

namespace {

using tTemperatureSignal = event::cSignal<int, int>;
using tTemperatureSlot = event::cSlot<int, int>;

// A class that is a slot. It is final because endpoint destructors are not virtual.
class cDisplay final : public tTemperatureSlot {
 public:
  cDisplay() : tTemperatureSlot(this, &cDisplay::Show, "Display") {}
  int Shown = 0;

 private:
  int Show(int celsius) {
    std::printf("display: %d C\n", celsius);
    Shown = celsius;
    return 0;
  }
};

// A class that holds slots as members: one object can answer several signals, each through a
// handler of its own.
class cThermostat {
 public:
  tTemperatureSlot OnTemperature{this, &cThermostat::Regulate, "Thermostat"};
  tTemperatureSlot OnTarget{this, &cThermostat::SetTarget, "Target"};
  bool Heating = false;

 private:
  int Regulate(int celsius) {
    Heating = celsius < mi_Target;
    return 0;
  }
  int SetTarget(int celsius) {
    mi_Target = celsius;
    return 0;
  }

  int mi_Target = 20;
};

}  // namespace

int main() {
  tTemperatureSignal temperature("Temperature");
  tTemperatureSignal target("Target");
  cDisplay display;
  cThermostat thermostat;
  temperature.Connect(&display, true);
  temperature.Connect(&thermostat.OnTemperature, true);
  target.Connect(&thermostat.OnTarget, true);

  temperature.Invoke(18);
  bool ok = example::Check(display.Shown == 18, "the display shows 18");
  ok = example::Check(thermostat.Heating, "the thermostat heats at 18 for a target of 20") && ok;

  target.Invoke(16);
  temperature.Invoke(17);
  ok = example::Check(display.Shown == 17, "the display shows 17") && ok;
  ok = example::Check(!thermostat.Heating, "the thermostat rests at 17 for a target of 16") && ok;
  return ok ? 0 : 1;
}

// A combiner folds the slots' results into the emission's result: here it adds them up.
#include "check.h"
#include "event/event.h"

namespace {

using tCostSignal = event::cSignal<int, int>;

// Each estimator prices one part of an order of a number of items.
class cEstimator final : public event::cSlot<int, int> {
 public:
  cEstimator(const char* name, int pricePerItem)
      : cSlot(this, &cEstimator::Price, name), mi_PricePerItem(pricePerItem) {}

 private:
  int Price(int items) const { return items * mi_PricePerItem; }

  int mi_PricePerItem;
};

// Called after every slot with the running result; true lets the emission go on.
bool Sum(int* total, int cost) {
  *total += cost;
  return true;
}

}  // namespace

int main() {
  tCostSignal cost("Cost");
  cEstimator parts("Parts", 7);
  cEstimator labour("Labour", 3);
  cEstimator shipping("Shipping", 1);
  cost.Connect(&parts, true);
  cost.Connect(&labour, true);
  cost.Connect(&shipping, true);

  bool ok = example::Check(cost.Invoke(10) == 0, "the default combiner yields 0");

  // The second argument is where every emission starts: the sum of no costs.
  cost.SetCombiner(event::cFreeFunctor<bool, int*, int>(&Sum), 0);
  ok = example::Check(cost.Invoke(10) == 110, "10 items cost 70 + 30 + 10 = 110") && ok;
  ok = example::Check(cost.Invoke(0) == 0, "no items cost nothing") && ok;
  return ok ? 0 : 1;
}

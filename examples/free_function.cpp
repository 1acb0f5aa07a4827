// Free functions as slots: a function pointer, or a function named at compile time with
// event::Function, which the call can inline. A function may take only the first of the
// signal's arguments, but then only an Invoke of exactly its own number of arguments calls it
// (unlike a lambda, which takes the leading arguments of any Invoke that passes enough).
#include <string_view>

#include "check.h"
#include "event/event.h"

namespace {

int gLastPrice = 0;
int gOrders = 0;

int OnPrice(int price, int /*quantity*/) {
  gLastPrice = price;
  return price;
}

// Takes only the first of the signal's two arguments, and as a const reference.
int Total(const int& price) { return price; }

int CountOrder(int /*price*/, int quantity) {
  gOrders += quantity;
  return quantity;
}

bool Sum(int* total, int value) {
  *total += value;
  return true;
}

}  // namespace

int main() {
  event::cSignal<int, int, int> order("Order");
  event::cSlot<int, int, int> price(&OnPrice, "Price");
  event::cSlot<int, int, int> count(event::Function<&CountOrder>, "Count");
  event::cSlot<int, int, int> total(&Total, "Total");
  order.Connect(&price, true);
  order.Connect(&count, true);
  order.Connect(&total, true);
  order.SetCombiner(&Sum, 0);

  // The two-argument handlers run; the one-argument Total answers only a one-argument Invoke.
  bool ok = example::Check(order.Invoke(25, 4) == 29, "price 25 plus quantity 4");
  ok = example::Check(gLastPrice == 25 && gOrders == 4, "both two-argument handlers ran") && ok;
  ok = example::Check(order.Invoke(7) == 7, "a one-argument call reaches only Total") && ok;

  // A null function makes a slot that is not valid and cannot be linked.
  event::cSlot<int, int, int> none(static_cast<int (*)(int, int)>(nullptr), "None");
  ok = example::Check(!none.IsValid() && !order.Connect(&none, true),
                      "a slot of a null function is not valid and is not linked") &&
       ok;
  ok = example::Check(std::string_view(none.GetName()) == "Uninitialized-Slot",
                      "and is named Uninitialized-Slot") &&
       ok;
  return ok ? 0 : 1;
}

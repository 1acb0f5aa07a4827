// The keyboard demo: routes every key through one signal to three handlers until Escape.
#include "demo/driver.h"
#include "demo/terminal.h"

int main() {
  demo::cTerminalKeys keys;
  demo::cTest test(keys);
  test.Run();
  return 0;
}

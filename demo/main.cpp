// The keyboard demo: routes every key through one signal to three handlers until Escape.
#include "demo/terminal.h"
#include "demo/test_driver.h"

int main() {
  demo::cTerminalKeys keys;
  demo::cTest test(keys);
  test.Run();
  return 0;
}

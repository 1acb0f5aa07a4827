// Lets every example verify what it shows: a wrong result prints FAIL and fails the test run.
#ifndef EVENT_EXAMPLES_CHECK_H
#define EVENT_EXAMPLES_CHECK_H

#include <cstdio>

namespace example {

inline bool Check(bool ok, const char* what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what);
  return ok;
}

}  // namespace example

#endif

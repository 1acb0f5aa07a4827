// The report of a misuse: the installed handler, or the default one that prints and aborts.
//
// Kept apart from misuse_handler.h so that a build without thread checks includes <cstdio> only
// where a queue needs the report.
#ifndef EVENT_MISUSE_H
#define EVENT_MISUSE_H

#include <cstdio>
// The compilers' own abort where they have one: <cstdlib> would cost every unit that includes the
// library with thread checks more than its whole misuse report.
#if !defined(__GNUC__)
#include <cstdlib>
#endif

#include "misuse_handler.h"

namespace event::detail {

// The only output of the library, and only on misuse.
inline void ReportMisuse(const char* message) {
  const tMisuseHandler handler = gMisuseHandler;
  if (handler != nullptr) {
    handler(message);
    return;
  }
  std::fprintf(stderr, "%s\n", message);
#if defined(__GNUC__)
  __builtin_abort();
#else
  std::abort();
#endif
}

}  // namespace event::detail

#endif

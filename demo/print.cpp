#include "demo/print.h"

#include <cstdarg>

namespace demo {

namespace {
std::FILE* gOutput = nullptr;  // null stands for stdout, which is not a constant expression

std::FILE* Output() { return gOutput != nullptr ? gOutput : stdout; }
}  // namespace

std::FILE* SetOutput(std::FILE* stream) {
  std::FILE* const previous = Output();
  gOutput = stream;
  return previous;
}

void Print(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(Output(), format, arguments);
  va_end(arguments);
  std::fflush(Output());
}

}  // namespace demo

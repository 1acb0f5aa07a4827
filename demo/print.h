// The demo's text output: printf-style, and visible as soon as each message is printed.
#ifndef DEMO_PRINT_H
#define DEMO_PRINT_H

#include <cstdio>

#if defined(__GNUC__)
#define DEMO_PRINTF_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define DEMO_PRINTF_FORMAT
#endif

namespace demo {

/// @brief Sends all further output to @p stream, stdout when null.
/// @return The stream that received the output before.
std::FILE* SetOutput(std::FILE* stream);

/// @brief Prints one message, printf-style, and flushes it, so that it shows at once also when
/// the output is a pipe.
void Print(const char* format, ...) DEMO_PRINTF_FORMAT;

}  // namespace demo

#endif

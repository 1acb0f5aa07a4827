// Collects what the demo prints during a test, and sends the output back to stdout afterwards.
#ifndef DEMO_TESTS_CAPTURED_OUTPUT_H
#define DEMO_TESTS_CAPTURED_OUTPUT_H

#include <cstdio>
#include <string>

#include "demo/print.h"

namespace test {

class cCapturedOutput {
 public:
  cCapturedOutput() : mp_File(std::tmpfile()), mp_Previous(demo::SetOutput(mp_File)) {}
  cCapturedOutput(const cCapturedOutput&) = delete;
  cCapturedOutput& operator=(const cCapturedOutput&) = delete;
  ~cCapturedOutput() {
    demo::SetOutput(mp_Previous);
    std::fclose(mp_File);
  }

  // The text printed since the last call, or since construction.
  std::string Take() {
    std::string text;
    std::rewind(mp_File);
    for (int c = std::fgetc(mp_File); c != EOF; c = std::fgetc(mp_File)) {
      text += static_cast<char>(c);
    }
    std::fclose(mp_File);
    mp_File = std::tmpfile();
    demo::SetOutput(mp_File);
    return text;
  }

 private:
  std::FILE* mp_File;
  std::FILE* mp_Previous;
};

}  // namespace test

#endif

// Where the demo's driver gets its keys from.
#ifndef DEMO_KEY_READER_H
#define DEMO_KEY_READER_H

namespace demo {

/// @brief A source of keys with the codes of a console key read: a character's code, or for a
/// cursor or function key a lead byte (0 or 224) and the key's code on the next read.
class cKeyReader {
 public:
  /// @brief Waits for the next key.
  /// @return Its code, 0 to 255; -1 when the input has ended or cannot be read.
  virtual int ReadKey() = 0;

 protected:
  cKeyReader() = default;
  cKeyReader(const cKeyReader&) = default;
  cKeyReader& operator=(const cKeyReader&) = default;
  ~cKeyReader() = default;
};

}  // namespace demo

#endif

// Turns the bytes a terminal sends into the key codes of a console key read.
#ifndef DEMO_KEY_DECODER_H
#define DEMO_KEY_DECODER_H

#include <cstddef>
#include <vector>

namespace demo {

/// @brief Decodes terminal input byte by byte into key codes 0 to 255.
///
/// Plain bytes are keys of their own. Cursor-block and function keys, sent as CSI (`ESC [`) or
/// SS3 (`ESC O`) sequences with or without modifier parameters, or as the Linux console's
/// `ESC [ [` letter, become two codes: a lead byte (224, or 0 for F1 to F10) and the key's code.
/// A UTF-8 character from U+0080 to U+00FF becomes the one code of its value; every other
/// multi-byte character and every unknown sequence is consumed whole and yields nothing. Bytes
/// that cannot start or continue a UTF-8 character are keys of their own. A lone ESC stays
/// pending until the next byte, or until `Timeout` says that none came.
///
/// The same byte stream yields the same keys however it is split between calls of `Feed`, as
/// long as `Timeout` is not called in between. Decoded keys queue up until taken; the queue
/// grows only when more keys are waiting than ever before, never per byte.
class cKeyDecoder {
 public:
  cKeyDecoder();

  /// @brief Takes one byte as read from the terminal.
  void Feed(unsigned char byte);
  /// @brief Says that no byte followed within the escape wait: a pending lone ESC becomes the key
  /// 27, an unfinished sequence or character is dropped.
  void Timeout();
  /// @brief True while bytes of an unfinished sequence or character are held back.
  bool IsPending() const;
  /// @brief Takes the next decoded key code into @p key; false when none is waiting.
  bool NextKey(int& key);

 private:
  enum class eState { Ground, Escape, Csi, LinuxFunction, Ss3, Utf8 };

  void Ground(unsigned char byte);
  void Escape(unsigned char byte);
  void Csi(unsigned char byte);
  void LinuxFunction(unsigned char byte);
  void Ss3(unsigned char byte);
  void Utf8(unsigned char byte);

  void StartUtf8(unsigned char lead, bool keep);
  void FinishCsi(unsigned char final);
  void Abandon(unsigned char byte);
  void PushPair(int lead, int code);
  void Push(int key);

  eState mi_State = eState::Ground;
  // The sequence so far: its first parameter, how many parameters it has, how many bytes followed
  // its introducer, and whether a byte made it one that no key sends (a private marker, an
  // intermediate byte).
  int mi_FirstParameter = 0;
  int mi_ParameterCount = 0;
  int mi_Length = 0;
  bool mi_Foreign = false;
  // The UTF-8 character being read: continuation bytes still due, its value so far, and whether
  // it is kept (U+0080 to U+00FF) or skipped.
  int mi_Utf8Due = 0;
  int mi_Utf8Value = 0;
  bool mi_Utf8Keep = false;
  // The queue of decoded keys, a ring that doubles when full.
  std::vector<unsigned char> mi_Keys;
  std::size_t mi_Head = 0;
  std::size_t mi_Count = 0;
};

}  // namespace demo

#endif

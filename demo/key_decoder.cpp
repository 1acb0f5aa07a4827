#include "demo/key_decoder.h"

namespace demo {

namespace {

constexpr unsigned char kEscape = 27;
constexpr int kExtendedLead = 224;
constexpr int kFunctionLead = 0;
constexpr int kFirstFunctionCode = 59;  // F1; F2 to F10 follow in order
// Parameters are clamped here: every known key number is smaller, and nothing can overflow.
constexpr int kParameterLimit = 1000;

bool IsFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The code of a cursor-block key by the final byte that xterm sends for it, or -1.
int CursorCode(unsigned char final) {
  switch (final) {
    case 'A':
      return 72;
    case 'B':
      return 80;
    case 'C':
      return 77;
    case 'D':
      return 75;
    case 'H':
      return 71;
    case 'F':
      return 79;
    default:
      return -1;
  }
}

bool IsSs3Function(unsigned char final) { return final >= 'P' && final <= 'S'; }

}  // namespace

cKeyDecoder::cKeyDecoder() : mi_Keys(64) {}

void cKeyDecoder::Feed(unsigned char byte) {
  switch (mi_State) {
    case eState::Ground:
      Ground(byte);
      break;
    case eState::Escape:
      Escape(byte);
      break;
    case eState::Csi:
      Csi(byte);
      break;
    case eState::LinuxFunction:
      LinuxFunction(byte);
      break;
    case eState::Ss3:
      Ss3(byte);
      break;
    case eState::Utf8:
      Utf8(byte);
      break;
  }
}

void cKeyDecoder::Timeout() {
  if (mi_State == eState::Escape) {
    Push(kEscape);
  }
  mi_State = eState::Ground;
}

bool cKeyDecoder::IsPending() const { return mi_State != eState::Ground; }

bool cKeyDecoder::NextKey(int& key) {
  if (mi_Count == 0) {
    return false;
  }
  key = mi_Keys[mi_Head];
  mi_Head = (mi_Head + 1) % mi_Keys.size();
  --mi_Count;
  return true;
}

void cKeyDecoder::Ground(unsigned char byte) {
  if (byte == kEscape) {
    mi_State = eState::Escape;
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    StartUtf8(byte, byte <= 0xC3);
  } else {
    // ASCII, and bytes that can neither start nor continue a character, which a terminal in a
    // single-byte encoding sends for its own characters.
    Push(byte);
  }
}

void cKeyDecoder::Escape(unsigned char byte) {
  mi_FirstParameter = 0;
  mi_ParameterCount = 0;
  mi_Foreign = false;
  mi_Length = 0;
  if (byte == '[') {
    mi_State = eState::Csi;
  } else if (byte == 'O') {
    mi_State = eState::Ss3;
  } else if (byte == kEscape) {
    // The first ESC was the Escape key itself; the second may start a sequence.
    Push(kEscape);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    // Alt with a non-ASCII character: skip the whole character.
    StartUtf8(byte, false);
  } else {
    // Alt with an ASCII key, a combination the console has no code for.
    mi_State = eState::Ground;
  }
}

void cKeyDecoder::Csi(unsigned char byte) {
  ++mi_Length;
  if (byte == '[' && mi_Length == 1) {
    mi_State = eState::LinuxFunction;
  } else if (byte >= '0' && byte <= '9') {
    if (mi_ParameterCount == 0) {
      mi_ParameterCount = 1;
    }
    if (mi_ParameterCount == 1 && mi_FirstParameter < kParameterLimit) {
      mi_FirstParameter = mi_FirstParameter * 10 + (byte - '0');
    }
  } else if (byte == ';') {
    mi_ParameterCount += mi_ParameterCount == 0 ? 2 : 1;
    if (mi_ParameterCount > kParameterLimit) {
      mi_ParameterCount = kParameterLimit;
    }
  } else if (byte >= 0x20 && byte <= 0x3F) {
    // Private markers, sub-parameters and intermediate bytes belong to reports, not to keys.
    mi_Foreign = true;
  } else if (IsFinal(byte)) {
    FinishCsi(byte);
    mi_State = eState::Ground;
  } else {
    Abandon(byte);
  }
}

void cKeyDecoder::LinuxFunction(unsigned char byte) {
  if (byte >= 'A' && byte <= 'E') {
    PushPair(kFunctionLead, kFirstFunctionCode + (byte - 'A'));
    mi_State = eState::Ground;
  } else if (byte >= 0x20 && byte <= 0x7E) {
    mi_State = eState::Ground;
  } else {
    Abandon(byte);
  }
}

void cKeyDecoder::Ss3(unsigned char byte) {
  if ((byte >= '0' && byte <= '9') || byte == ';') {
    // Modifier parameters, as some terminals send them (`ESC O 5 A`); the key stays the same.
  } else if (byte >= 0x20 && byte <= 0x3F) {
    mi_Foreign = true;
  } else if (IsFinal(byte)) {
    if (!mi_Foreign && CursorCode(byte) >= 0) {
      PushPair(kExtendedLead, CursorCode(byte));
    } else if (!mi_Foreign && IsSs3Function(byte)) {
      PushPair(kFunctionLead, kFirstFunctionCode + (byte - 'P'));
    }
    mi_State = eState::Ground;
  } else {
    Abandon(byte);
  }
}

void cKeyDecoder::Utf8(unsigned char byte) {
  if ((byte & 0xC0) != 0x80) {
    Abandon(byte);
    return;
  }
  mi_Utf8Value = (mi_Utf8Value << 6) | (byte & 0x3F);
  if (--mi_Utf8Due == 0) {
    if (mi_Utf8Keep) {
      Push(mi_Utf8Value);
    }
    mi_State = eState::Ground;
  }
}

void cKeyDecoder::StartUtf8(unsigned char lead, bool keep) {
  mi_Utf8Due = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  mi_Utf8Value = lead & 0x1F;
  mi_Utf8Keep = keep;
  mi_State = eState::Utf8;
}

void cKeyDecoder::FinishCsi(unsigned char final) {
  if (mi_Foreign || mi_ParameterCount > 2) {
    return;
  }
  const bool plainOrModified = mi_FirstParameter <= 1;
  if (CursorCode(final) >= 0 && plainOrModified) {
    PushPair(kExtendedLead, CursorCode(final));
  } else if (IsSs3Function(final) && plainOrModified) {
    PushPair(kFunctionLead, kFirstFunctionCode + (final - 'P'));
  } else if (final == '~') {
    // The VT220 key numbers: cursor block, then F1 to F12 with the historical gaps at 16 and 22.
    switch (mi_FirstParameter) {
      case 1:
      case 7:
        PushPair(kExtendedLead, 71);
        break;
      case 2:
        PushPair(kExtendedLead, 82);
        break;
      case 3:
        PushPair(kExtendedLead, 83);
        break;
      case 4:
      case 8:
        PushPair(kExtendedLead, 79);
        break;
      case 5:
        PushPair(kExtendedLead, 73);
        break;
      case 6:
        PushPair(kExtendedLead, 81);
        break;
      case 11:
      case 12:
      case 13:
      case 14:
      case 15:
        PushPair(kFunctionLead, kFirstFunctionCode + (mi_FirstParameter - 11));
        break;
      case 17:
      case 18:
      case 19:
      case 20:
      case 21:
        PushPair(kFunctionLead, kFirstFunctionCode + 5 + (mi_FirstParameter - 17));
        break;
      case 23:
      case 24:
        PushPair(kExtendedLead, 133 + (mi_FirstParameter - 23));
        break;
      default:
        break;
    }
  }
}

// A byte that cannot continue the sequence or character ends it unfinished; it is dropped and
// the byte is read afresh, so that an ESC or a key typed meanwhile is not lost.
void cKeyDecoder::Abandon(unsigned char byte) {
  mi_State = eState::Ground;
  Ground(byte);
}

void cKeyDecoder::PushPair(int lead, int code) {
  Push(lead);
  Push(code);
}

void cKeyDecoder::Push(int key) {
  if (mi_Count == mi_Keys.size()) {
    std::vector<unsigned char> grown(mi_Keys.size() * 2);
    for (std::size_t i = 0; i < mi_Count; ++i) {
      grown[i] = mi_Keys[(mi_Head + i) % mi_Keys.size()];
    }
    mi_Keys.swap(grown);
    mi_Head = 0;
  }
  mi_Keys[(mi_Head + mi_Count) % mi_Keys.size()] = static_cast<unsigned char>(key);
  ++mi_Count;
}

}  // namespace demo

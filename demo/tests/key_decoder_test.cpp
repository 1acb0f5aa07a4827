/*
 * Feeds byte sequences to the key decoder and compares the key codes that come out. A table covers
 * control characters, terminal escape sequences and UTF-8, both complete and cut short; separate
 * tests cover the timeout and the queue. The order of calls matters throughout: bytes go in
 * through Feed, Timeout settles what is still held back, and NextKey is called until it returns
 * false.
 */
#include "demo/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tKeys = std::vector<int>;

struct cSequence {
  const char* Name;
  // A std::string rather than a pointer, because one row is a single NUL byte, which a C string
  // would take for its end.
  std::string Bytes;
  // True where the bytes could still be the start of something longer, such as a lone ESC or the
  // first byte of a two-byte character.
  bool PendingAtEnd;  // before the final timeout
  tKeys Keys;         // after the final timeout
};

const std::vector<cSequence>& Sequences() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. Rows with an unknown sequence often end in an ordinary letter: the sequence must yield
  // nothing, and the letter behind it must come through, which shows that the decoder stopped at
  // the right byte.
  static const std::vector<cSequence> sequences = {
      {"letter", "a", false, {97}},
      {"enter", "\r", false, {13}},
      {"ctrl c", "\x03", false, {3}},
      {"backspace", "\x7f", false, {127}},
      {"nul", std::string(1, '\0'), false, {0}},
      {"up", "\x1b[A", false, {224, 72}},
      {"down", "\x1b[B", false, {224, 80}},
      {"right", "\x1b[C", false, {224, 77}},
      {"left", "\x1b[D", false, {224, 75}},
      {"home", "\x1b[H", false, {224, 71}},
      {"end", "\x1b[F", false, {224, 79}},
      {"up ss3", "\x1bOA", false, {224, 72}},
      {"home ss3", "\x1bOH", false, {224, 71}},
      {"end ss3", "\x1bOF", false, {224, 79}},
      {"f1 ss3", "\x1bOP", false, {0, 59}},
      {"f4 ss3", "\x1bOS", false, {0, 62}},
      {"ctrl up", "\x1b[1;5A", false, {224, 72}},
      {"shift f1 csi", "\x1b[1;2P", false, {0, 59}},
      {"ctrl up ss3", "\x1bO5A", false, {224, 72}},
      {"shift f5", "\x1b[15;2~", false, {0, 63}},
      {"home vt220", "\x1b[1~", false, {224, 71}},
      {"insert", "\x1b[2~", false, {224, 82}},
      {"delete", "\x1b[3~", false, {224, 83}},
      {"end vt220", "\x1b[4~", false, {224, 79}},
      {"page up", "\x1b[5~", false, {224, 73}},
      {"page down", "\x1b[6~", false, {224, 81}},
      {"home rxvt", "\x1b[7~", false, {224, 71}},
      {"end rxvt", "\x1b[8~", false, {224, 79}},
      {"f1 vt220", "\x1b[11~", false, {0, 59}},
      {"f5", "\x1b[15~", false, {0, 63}},
      {"f6", "\x1b[17~", false, {0, 64}},
      {"f10", "\x1b[21~", false, {0, 68}},
      {"f11", "\x1b[23~", false, {224, 133}},
      {"f12", "\x1b[24~", false, {224, 134}},
      {"f1 linux", "\x1b[[A", false, {0, 59}},
      {"f5 linux", "\x1b[[E", false, {0, 63}},
      {"keys around a sequence", "a\x1b[Bz", false, {97, 224, 80, 122}},
      {"unknown tilde key", "\x1b[16~x", false, {'x'}},
      {"shift tab", "\x1b[Zx", false, {'x'}},
      {"mouse report", "\x1b[<0;10;20Mq", false, {'q'}},
      {"private mode", "\x1b[?1;2cq", false, {'q'}},
      {"intermediate byte", "\x1b[1 qx", false, {'x'}},
      {"cursor moved by two", "\x1b[2Ax", false, {'x'}},
      {"three parameters", "\x1b[1;2;3A", false, {}},
      {"huge parameter", "\x1b[99999999999999999999~x", false, {'x'}},
      {"unknown ss3", "\x1bOxq", false, {'q'}},
      {"unknown linux", "\x1b[[Zq", false, {'q'}},
      {"alt letter", "\x1bxq", false, {'q'}},
      {"alt umlaut", "\x1b\xc3\xa4q", false, {'q'}},
      {"lone escape", "\x1b", true, {27}},
      {"escape twice", "\x1b\x1b", true, {27, 27}},
      {"escape before a sequence", "\x1b\x1b[A", false, {27, 224, 72}},
      {"unfinished csi", "\x1b[", true, {}},
      {"unfinished parameters", "\x1b[1;", true, {}},
      {"unfinished ss3", "\x1bO", true, {}},
      {"sequence cut by escape", "\x1b[1\x1b[B", false, {224, 80}},
      {"sequence cut by enter", "\x1b[1\r", false, {13}},
      {"umlaut a", "\xc3\xa4", false, {228}},
      {"u+0080", "\xc2\x80", false, {128}},
      {"y diaeresis", "\xc3\xbf", false, {255}},
      {"euro sign", "\xe2\x82\xac", false, {}},
      {"emoji then key", "\xf0\x9f\x98\x80z", false, {'z'}},
      {"two-byte beyond latin-1", "\xc4\x80z", false, {'z'}},
      {"unfinished utf-8", "\xc3", true, {}},
      {"utf-8 cut by a key", "\xe2\x82q", false, {'q'}},
      {"stray continuation", "\x80", false, {128}},
      {"invalid lead c0", "\xc0", false, {192}},
      {"invalid byte ff", "\xff", false, {255}},
  };
  return sequences;
}

// Empties the queue; bytes of an unfinished sequence stay in the decoder, so feeding can go on
// afterwards.
tKeys Drain(demo::cKeyDecoder& decoder) {
  tKeys keys;
  for (int key = 0; decoder.NextKey(key);) {
    keys.push_back(key);
  }
  return keys;
}

// Each row is fed at once and byte by byte with the queue drained between bytes: the keys must
// not depend on how the stream was split into reads.
TEST(KeyDecoder, DecodesEachSequenceHoweverItIsSplit) {
  for (const cSequence& row : Sequences()) {
    SCOPED_TRACE(row.Name);
    demo::cKeyDecoder whole;
    for (const char byte : row.Bytes) {
      // Where char is signed, the byte 0xC3 is held as -61; the cast turns it back into 195.
      whole.Feed(static_cast<unsigned char>(byte));
    }
    // Has to be checked before the timeout, which ends the pending state in every row.
    EXPECT_EQ(whole.IsPending(), row.PendingAtEnd);
    whole.Timeout();
    EXPECT_FALSE(whole.IsPending());
    EXPECT_EQ(Drain(whole), row.Keys);

    // A second, fresh decoder, so that nothing from the first pass can help this one.
    demo::cKeyDecoder split;
    tKeys keys;
    for (const char byte : row.Bytes) {
      split.Feed(static_cast<unsigned char>(byte));
      const tKeys some = Drain(split);
      keys.insert(keys.end(), some.begin(), some.end());
    }
    // Some keys appear only here: the lone ESC row gives nothing while it is fed, and its 27 comes
    // with the timeout.
    split.Timeout();
    const tKeys rest = Drain(split);
    keys.insert(keys.end(), rest.begin(), rest.end());
    EXPECT_EQ(keys, row.Keys);
  }
}

TEST(KeyDecoder, HoldsALoneEscapeUntilTheTimeout) {
  demo::cKeyDecoder decoder;
  // A value that is no key code, so the final comparison with 27 can only succeed if NextKey wrote
  // it.
  int key = -1;
  decoder.Feed(27);
  EXPECT_TRUE(decoder.IsPending());
  EXPECT_FALSE(decoder.NextKey(key));
  decoder.Timeout();
  ASSERT_TRUE(decoder.NextKey(key));
  EXPECT_EQ(key, 27);
  // The timeout releases the escape once, not again on the next read.
  EXPECT_FALSE(decoder.NextKey(key));
}

// Bytes that arrive after the wait ran out are keys of their own, not the rest of a sequence.
TEST(KeyDecoder, StartsAfreshAfterATimeout) {
  demo::cKeyDecoder decoder;
  decoder.Feed(27);
  decoder.Timeout();
  decoder.Feed('[');
  decoder.Feed('A');
  // Without the timeout the same three bytes would be the cursor-up pair 224, 72.
  EXPECT_EQ(Drain(decoder), (tKeys{27, '[', 'A'}));

  // The three bytes of the euro sign, with the wait running out before the last. The first two are
  // dropped, and 0xAC then stands alone and comes out as key 172. Fed without a break, the
  // character gives no key at all.
  decoder.Feed(0xE2);
  decoder.Feed(0x82);
  decoder.Timeout();
  decoder.Feed(0xAC);
  EXPECT_EQ(Drain(decoder), (tKeys{0xAC}));
}

// The queue is a ring; many keys left waiting, with the ring's start moved on, come out whole
// and in order.
TEST(KeyDecoder, KeepsEveryWaitingKeyInOrder) {
  demo::cKeyDecoder decoder;
  tKeys expected;
  // The letters start over after 26 keys, so i = 26 is 'a' again.
  for (int i = 0; i < 40; ++i) {
    decoder.Feed(static_cast<unsigned char>('a' + i % 26));
  }
  // Takes 30 of the 40 keys and leaves ten waiting, 'e' (i = 30) to 'n' (i = 39).
  for (int i = 0; i < 30; ++i) {
    int key = 0;
    ASSERT_TRUE(decoder.NextKey(key));
  }
  for (int i = 30; i < 40; ++i) {
    expected.push_back('a' + i % 26);
  }
  // Each round feeds three bytes and adds two codes, so 1000 codes queue up behind the ten
  // letters. Nothing is read meanwhile, and the queue has to hold all 1010.
  for (int i = 0; i < 500; ++i) {
    decoder.Feed(27);
    decoder.Feed('[');
    decoder.Feed('A');
    expected.push_back(224);
    expected.push_back(72);
  }
  EXPECT_EQ(Drain(decoder), expected);
}

}  // namespace

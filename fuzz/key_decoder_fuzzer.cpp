// Fuzzes the demo's key decoder: any byte stream, fed whole, byte by byte and in the input's own
// split into reads, must yield the same keys, each from 0 to 255, and leave the same state.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo/key_decoder.h"

namespace {

struct cOutcome {
  std::vector<int> Keys;
  bool Pending = false;
};

// Feeds the stream in reads of the given lengths (the last read takes what is left) and takes
// the keys after every read, as the demo's key reader does; then says that no byte followed.
cOutcome Decode(const std::uint8_t* stream, std::size_t size,
                const std::vector<std::size_t>& reads) {
  demo::cKeyDecoder decoder;
  cOutcome outcome;
  std::size_t next = 0;
  for (std::size_t read = 0; next < size; ++read) {
    const std::size_t length = read < reads.size() ? reads[read] : size - next;
    for (std::size_t end = next + length; next < end && next < size; ++next) {
      decoder.Feed(stream[next]);
    }
    for (int key = 0; decoder.NextKey(key);) {
      outcome.Keys.push_back(key);
    }
  }
  outcome.Pending = decoder.IsPending();
  decoder.Timeout();
  for (int key = 0; decoder.NextKey(key);) {
    outcome.Keys.push_back(key);
  }
  if (decoder.IsPending()) {
    outcome.Keys.push_back(-1);  // marks a decoder still pending after Timeout
  }
  return outcome;
}

void PrintKeys(const char* title, const std::vector<int>& keys) {
  std::fprintf(stderr, "%s:", title);
  for (int key : keys) {
    std::fprintf(stderr, " %d", key);
  }
  std::fprintf(stderr, "\n");
}

[[noreturn]] void Fail(const char* problem, const std::uint8_t* stream, std::size_t size,
                       const std::vector<std::size_t>& reads, const cOutcome& whole,
                       const cOutcome& split) {
  std::fprintf(stderr, "key decoder: %s\nstream:", problem);
  for (std::size_t i = 0; i < size; ++i) {
    std::fprintf(stderr, " %02x", stream[i]);
  }
  std::fprintf(stderr, "\nreads:");
  for (std::size_t length : reads) {
    std::fprintf(stderr, " %zu", length);
  }
  std::fprintf(stderr, "\n");
  PrintKeys("keys fed whole", whole.Keys);
  PrintKeys("keys fed in reads", split.Keys);
  std::abort();
}

}  // namespace

// The first byte chooses the lengths of the reads; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::uint8_t* const stream = data + 1;
  const std::size_t length = size - 1;
  std::vector<std::size_t> reads;
  unsigned state = data[0];
  for (std::size_t covered = 0; covered < length;) {
    state = state * 1103515245U + 12345U;
    // Mostly short reads, now and then a long one: keys taken between reads move the start
    // of the decoder's queue, and a long read then makes the queue grow from there.
    const unsigned draw = state >> 16;
    reads.push_back(draw % 4 == 0 ? 1 + draw % 256 : 1 + draw % 8);
    covered += reads.back();
  }
  const cOutcome whole = Decode(stream, length, {length});
  const cOutcome single = Decode(stream, length, std::vector<std::size_t>(length, 1));
  const cOutcome split = Decode(stream, length, reads);
  for (int key : whole.Keys) {
    if (key < 0 || key > 255) {
      Fail("a key outside 0 to 255, or pending after Timeout", stream, length, reads, whole, split);
    }
  }
  // A lead byte and its code are the most a byte can add, and only a pending ESC is left for
  // Timeout to turn into a key.
  if (whole.Keys.size() > 2 * length + 1) {
    Fail("more keys than the bytes can carry", stream, length, reads, whole, split);
  }
  if (single.Keys != whole.Keys || single.Pending != whole.Pending) {
    Fail("fed byte by byte it decodes differently", stream, length, {}, whole, single);
  }
  if (split.Keys != whole.Keys || split.Pending != whole.Pending) {
    Fail("fed in reads it decodes differently", stream, length, reads, whole, split);
  }
  return 0;
}

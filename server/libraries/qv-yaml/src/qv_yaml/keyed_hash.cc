/*
 * Computes SipHash with two rounds per message word and four final rounds, and draws the process's
 * key once. The key comes from getrandom, falling back to /dev/urandom and then to the clock, pid
 * and a stack address. The four-word state starts as the key mixed with fixed constants, then
 * absorbs the whole 8-byte words and a last word that holds the tail and the length.
 */
#include "qv_yaml/keyed_hash.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace qv_yaml {
namespace {

// Callers pass bits between 1 and 63.
std::uint64_t rotl(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13) ^ v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = rotl(v1, 17) ^ v2;
    v2 = rotl(v2, 32);
  }

  // The word is mixed into v3 before the rounds and into v0 after them.
  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    round();
    v0 ^= word;
  }
};

// The bytes are assembled least-significant first, so the result does not depend on host byte
// order. For example, {0x01, 0x02} gives 0x0201.
std::uint64_t little_endian_word(const unsigned char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
  return word;
}

// Fills `key` from the kernel's random source without waiting for it; only
// where neither the call nor the device answers does it fall back on the
// clock and the address space's layout.
HashKey draw_key() {
  HashKey key{};
  // GRND_NONBLOCK fails rather than waits when the pool is not ready, and the code then goes on to
  // the device.
  if (::getrandom(key.data(), sizeof key, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof key)) return key;
  // O_CLOEXEC keeps the descriptor out of any child process.
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const bool filled = ::read(fd, key.data(), sizeof key) == static_cast<ssize_t>(sizeof key);
    ::close(fd);
    if (filled) return key;
  }
  const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const auto place = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&key));
  return {now ^ (static_cast<std::uint64_t>(::getpid()) << 32), place ^ rotl(now, 29)};
}

}  // namespace

std::uint64_t keyed_hash(std::string_view bytes, const HashKey& key) {
  SipState state{key[0] ^ 0x736f6d6570736575ULL, key[1] ^ 0x646f72616e646f6dULL, key[0] ^ 0x6c7967656e657261ULL,
                 key[1] ^ 0x7465646279746573ULL};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // For example, 15 bytes give whole = 8: one full word plus a 7-byte tail.
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t offset = 0; offset < whole; offset += 8) state.absorb(little_endian_word(data + offset, 8));
  // Only the low byte of the length survives the shift into the top byte. Empty input absorbs the
  // word 0.
  state.absorb(little_endian_word(data + whole, bytes.size() - whole) | (std::uint64_t{bytes.size()} << 56));
  state.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

const HashKey& process_hash_key() {
  // A function-local static is initialised once, even under concurrent first calls, so every hash
  // in the process shares one key.
  static const HashKey key = draw_key();
  return key;
}

}  // namespace qv_yaml

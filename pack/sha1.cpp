#include "pack/sha1.h"

namespace {

constexpr std::uint32_t Rotl(std::uint32_t x, int n) { return x << n | x >> (32 - n); }

void Compress(std::array<std::uint32_t, 5>& state, const std::uint8_t* chunk) {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = BigEndianWord(chunk + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  auto [a, b, c, d, e] = state;
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const std::uint32_t next = Rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = next;
  }
  const std::uint32_t after[] = {a, b, c, d, e};
  for (int i = 0; i < 5; ++i) state[i] += after[i];
}

}  // namespace

void Sha1::Add(std::span<const std::uint8_t> bytes) {
  feeder_.Add(bytes, [this](const std::uint8_t* chunk) { Compress(state_, chunk); });
}

std::array<std::uint8_t, Sha1::kSize> Sha1::Finish() {
  feeder_.Finish([this](const std::uint8_t* chunk) { Compress(state_, chunk); });
  return BigEndianBytes(state_);
}

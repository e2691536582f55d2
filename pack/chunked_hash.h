#pragma once
// What SHA-1 and SHA-256 share (FIPS 180-4): the message goes to the
// compression function in 64-byte chunks, and ends with 0x80, zeros and its
// length in bits, big-endian, filling one or two last chunks.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

inline constexpr std::size_t kHashChunkSize = 64;

class ChunkFeeder {
public:
  // Calls compress(chunk) for each chunk `bytes` completes; keeps the rest.
  template <typename Compress>
  void Add(std::span<const std::uint8_t> bytes, Compress compress) {
    length_ += bytes.size();
    while (!bytes.empty()) {
      if (filled_ == 0 && bytes.size() >= kHashChunkSize) {
        compress(bytes.data());
        bytes = bytes.subspan(kHashChunkSize);
        continue;
      }
      const std::size_t take = std::min(bytes.size(), kHashChunkSize - filled_);
      std::copy_n(bytes.begin(), take, chunk_.begin() + filled_);
      filled_ += take;
      bytes = bytes.subspan(take);
      if (filled_ == kHashChunkSize) {
        compress(chunk_.data());
        filled_ = 0;
      }
    }
  }

  template <typename Compress>
  void Finish(Compress compress) {
    const std::uint64_t bits = length_ * 8;
    std::array<std::uint8_t, 2 * kHashChunkSize> tail{};
    std::copy_n(chunk_.begin(), filled_, tail.begin());
    tail[filled_] = 0x80;
    const std::size_t tail_size = filled_ < kHashChunkSize - 8 ? kHashChunkSize : 2 * kHashChunkSize;
    for (std::size_t i = 0; i < 8; ++i) tail[tail_size - 1 - i] = static_cast<std::uint8_t>(bits >> 8 * i);
    for (std::size_t at = 0; at < tail_size; at += kHashChunkSize) compress(tail.data() + at);
  }

private:
  std::array<std::uint8_t, kHashChunkSize> chunk_{};
  std::size_t filled_ = 0;
  std::uint64_t length_ = 0;
};

// A chunk's 32-bit words, big-endian as both hashes read them.
inline std::uint32_t BigEndianWord(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

template <std::size_t kWords>
std::array<std::uint8_t, 4 * kWords> BigEndianBytes(const std::array<std::uint32_t, kWords>& words) {
  std::array<std::uint8_t, 4 * kWords> bytes;
  for (std::size_t i = 0; i < 4 * kWords; ++i) bytes[i] = static_cast<std::uint8_t>(words[i / 4] >> (24 - 8 * (i % 4)));
  return bytes;
}

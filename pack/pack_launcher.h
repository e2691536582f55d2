#pragma once
// A launcher from a stub and the three files it carries: the stub's bytes up
// to its blocks, then one new last section with the blocks. Nothing else of
// the stub changes but the header fields that describe that section (the
// section count, the size of the image, the checksum when the stub has one).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/block_section.h"

enum class PackInput { kStub, kLesson, kNotice, kNotes };

struct PackProblem {
  PackInput input;
  std::string text;
};

// The launcher as the pieces to write one after the other: the stub's kept
// bytes with the new header, then each block's header, bytes and padding.
// The blocks' bytes are not copied: those pieces are the spans given.
struct Packed {
  Packed() = default;
  Packed(Packed&&) = default;
  Packed(const Packed&) = delete;  // the pieces point into its own buffers, which a move keeps

  std::optional<PackProblem> problem;  // the first input found at fault
  std::vector<std::span<const std::uint8_t>> pieces;  // the launcher, when there is none
  std::vector<std::uint8_t> head;
  std::vector<std::uint8_t> block_headers;
};

// The stub, then the blocks in their order: lesson, notice, notes.
Packed PackLauncher(std::span<const std::uint8_t> stub, const BlockContents& blocks);

// The pieces joined (for the tests: the packer writes them as they are).
std::vector<std::uint8_t> JoinedPieces(const Packed& packed);

// The PE checksum: 16-bit little-endian words summed with the carries folded
// back in, plus the length, over the image whose checksum field is zero.
class PeChecksum {
public:
  void Add(std::span<const std::uint8_t> bytes);
  std::uint32_t Value() const;

private:
  std::uint64_t sum_ = 0;
  std::uint64_t length_ = 0;
};

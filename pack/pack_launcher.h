#pragma once
// A launcher from a stub and the three files it carries: the stub's bytes up
// to its blocks, then one new last section with the blocks. Nothing else of
// the stub changes but the header fields that describe that section (the
// section count, the size of the image, the checksum when the stub has one).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/block_section.h"
#include "pack/fault.h"

enum class PackInput { kStub, kLesson, kNotice, kNotes };

// The first input found at fault, and what is wrong with it.
struct PackFault {
  PackInput input;
  Fault fault;
};

// The launcher's new bytes; the blocks' own bytes are not copied but written
// from where they were given.
struct Packed {
  std::vector<std::uint8_t> head;  // the stub's kept bytes, the new section header, padding up to the blocks
  std::array<std::uint8_t, kBlockHeaderSize * kBlockCount> block_headers{};
  BlockContents blocks;
  std::uint32_t section_size = 0;  // of the blocks' section in the file

  // The launcher as pieces to write one after the other: the head, then
  // each block's header, bytes and padding. They point into this object and
  // the blocks given, so they last as long as both do.
  std::vector<std::span<const std::uint8_t>> Pieces() const;
};

// The stub, then the blocks in their order: lesson, notice, notes. `packed`
// is filled only when no input is at fault.
std::optional<PackFault> PackLauncher(std::span<const std::uint8_t> stub, const BlockContents& blocks, Packed& packed);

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

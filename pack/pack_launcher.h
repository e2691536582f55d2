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

#include "pack/block_section.h"

enum class PackInput { kStub, kLesson, kNotice, kNotes };

struct PackProblem {
  PackInput input;
  std::string text;
};

struct Packed {
  std::optional<PackProblem> problem;  // the first input found at fault
  std::vector<std::uint8_t> launcher;  // the launcher, when there is none
};

// The stub, then the blocks in their order: lesson, notice, notes.
Packed PackLauncher(std::span<const std::uint8_t> stub, const BlockContents& blocks);

// The PE checksum of `image`, whose checksum field is at `checksum_offset`.
std::uint32_t PeChecksum(std::span<const std::uint8_t> image, std::size_t checksum_offset);

#include "format/block_section.h"

#include <algorithm>

BlockWalk WalkBlocks(std::span<const std::uint8_t> section) {
  BlockWalk walk;
  std::size_t offset = 0;
  for (; walk.read < kBlockCount; ++walk.read) {
    if (offset > section.size() || section.size() - offset < kBlockHeaderSize) {
      walk.end = BlockWalkEnd::kMissing;
      return walk;
    }
    const std::uint32_t length = ReadU32(section, offset + 4);
    const std::size_t data = offset + kBlockHeaderSize;
    if (section.size() - data < length) {
      walk.end = BlockWalkEnd::kOverruns;
      walk.overrun_length = length;
      return walk;
    }
    walk.blocks[walk.read] = {ReadU32(section, offset), section.subspan(data, length)};
    offset = static_cast<std::size_t>(AlignUp(data + length, kBlockAlignment));  // at most the section's size, rounded
  }
  return walk;
}

std::uint32_t BlockSectionLength(const SectionHeader& section) {
  return section.virtual_size ? std::min(section.virtual_size, section.raw_size) : section.raw_size;
}

bool FindBlockSection(std::span<const std::uint8_t> image, PeHeaders& headers, SectionHeader& found) {
  const std::span<const std::uint8_t> headers_page = image.first(std::min(image.size(), kHeadersPageSize));
  headers = ReadPeHeaders(headers_page);
  return headers.stage == PeReadStage::kWhole && FindSection(headers_page, headers, kBlockSectionName, found);
}

std::size_t BlockSectionSize(const BlockContents& blocks) {
  std::size_t size = 0;
  for (const auto& block : blocks) {
    size = static_cast<std::size_t>(AlignUp(size, kBlockAlignment)) + kBlockHeaderSize + block.size();
  }
  return size;
}

void WriteBlockHeader(std::span<const std::uint8_t> block, std::span<std::uint8_t> header) {
  WriteU32(header, 0, kBlockMarker);
  WriteU32(header, 4, static_cast<std::uint32_t>(block.size()));
}

#include "content/embedded_blocks.h"

#include <algorithm>

#include "format/block_section.h"
#include "format/pe_headers.h"
#include "format/stub_mark.h"

#if defined(_WIN32)
// The packer adds the blocks' section to a linked stub; the mark says the stub
// is one. Nothing in the program reads it, so the link keeps it by its name
// (launcher_link_options).
extern "C" [[gnu::used]] constexpr auto launcher_stub_mark = JoinedStubMark();
#endif

namespace {

// Every block up to `index` must fit, since each is found after the one before.
PackagedBlock BlockIn(std::span<const std::uint8_t> section, std::size_t index) {
  const BlockWalk walk = WalkBlocks(section);
  if (index >= walk.read) return std::nullopt;
  return walk.blocks[index].data;
}

#if defined(_WIN32)

// The base of this image, where its headers are mapped (a linker symbol).
extern "C" const std::uint8_t __ImageBase[];

PackagedBlock Block(std::size_t index) { return MappedImageBlock(__ImageBase, index); }

#else

// Natively the blocks come from the tests (tests/unit/embedded_blocks.S).
extern "C" const std::uint8_t kBlockSectionStart[] __asm__("launcher_block_section_start");
extern "C" const std::uint8_t kBlockSectionEnd[] __asm__("launcher_block_section_end");

PackagedBlock Block(std::size_t index) { return BlockIn({kBlockSectionStart, kBlockSectionEnd}, index); }

#endif

}  // namespace

PackagedBlock MappedImageBlock(const std::uint8_t* image, std::size_t index) {
  // The headers' page is mapped whole.
  const std::span<const std::uint8_t> headers_page(image, kHeadersPageSize);
  PeHeaders headers;
  SectionHeader section;
  if (!FindBlockSection(headers_page, headers, section)) return std::nullopt;
  const std::uint32_t size_of_image = headers.size_of_image;
  if (section.virtual_address > size_of_image) return std::nullopt;
  const std::span<const std::uint8_t> mapped = std::span(image, size_of_image).subspan(section.virtual_address);
  return BlockIn(mapped.first(std::min<std::size_t>(BlockSectionLength(section), mapped.size())), index);
}

PackagedBlock TutorialImage() { return Block(0); }
PackagedBlock SubmissionNotice() { return Block(1); }
PackagedBlock TutorialNotes() { return Block(2); }

#include "content/embedded_blocks.h"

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

#if defined(_WIN32)

// The base of this image, where its headers are mapped (a linker symbol).
extern "C" const std::uint8_t __ImageBase[];

std::span<const std::uint8_t> BlockSection() {
  // The headers' page is mapped whole.
  SectionHeader section;
  if (!FindBlockSection({__ImageBase, kHeadersPageSize}, section)) return {};
  return {__ImageBase + section.virtual_address, section.virtual_size};
}

#else

// Natively the blocks come from the tests (tests/unit/embedded_blocks.S).
extern "C" const std::uint8_t kBlockSectionStart[] __asm__("launcher_block_section_start");
extern "C" const std::uint8_t kBlockSectionEnd[] __asm__("launcher_block_section_end");

std::span<const std::uint8_t> BlockSection() { return {kBlockSectionStart, kBlockSectionEnd}; }

#endif

std::span<const std::uint8_t> Block(std::size_t index) {
  const BlockWalk walk = WalkBlocks(BlockSection());
  return index < walk.read ? walk.blocks[index].data : std::span<const std::uint8_t>{};
}

}  // namespace

std::span<const std::uint8_t> TutorialImage() { return Block(0); }
std::span<const std::uint8_t> SubmissionNotice() { return Block(1); }
std::span<const std::uint8_t> TutorialNotes() { return Block(2); }

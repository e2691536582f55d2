// How the launcher finds its blocks in its own mapped image, over launchers
// laid out as the packer lays them out and then damaged (pack_fixtures.h: an
// address there is its own file offset, so the file is its mapped image).
#include "content/embedded_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "tests/unit/pack_fixtures.h"

namespace {

constexpr std::size_t kLessonSectionIndex = 3;  // after .idata, .rsrc and .rdata
constexpr std::uint32_t kNoticeAt = 2 * kPage, kNotesAt = 3 * kPage;  // the blocks' offsets in .lesson

// The .lesson section's header of `image`, changed by `change`.
Bytes WithLessonHeader(Bytes image, const std::function<void(SectionHeader&)>& change) {
  const PeHeaders headers = ReadPeHeaders(image);
  SectionHeader section = ReadSection(image, headers, kLessonSectionIndex);
  EXPECT_EQ(section.name, ".lesson");
  const std::string name(section.name);  // the header is cleared before it is written
  section.name = name;
  change(section);
  WriteSection(section, std::span(image).subspan(headers.section_table + kSectionHeaderSize * kLessonSectionIndex));
  return image;
}

Bytes WithU32(Bytes image, std::size_t at, std::uint32_t value) {
  Put32(image, at, value);
  return image;
}

const Bytes kSection = BlockSectionOf({kTutorial, kNotice, kNotes});

struct MappedCase {
  const char* what;
  Bytes image;
  std::array<std::optional<Bytes>, 3> blocks;  // none: not found whole
};

void PrintTo(const MappedCase& c, std::ostream* os) { *os << c.what; }

class MappedImageBlocks : public testing::TestWithParam<MappedCase> {};

TEST_P(MappedImageBlocks, ReadWholeOrNotAtAll) {
  const MappedCase& c = GetParam();
  for (std::size_t i = 0; i < c.blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const PackagedBlock found = MappedImageBlock(c.image.data(), i);
    ASSERT_EQ(found.has_value(), c.blocks[i].has_value());
    if (found) {
      EXPECT_EQ(Bytes(found->begin(), found->end()), *c.blocks[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Launchers, MappedImageBlocks,
    testing::Values(
        MappedCase{"AsPacked", kGoodLauncher, {kTutorial, kNotice, kNotes}},
        // The marker is the packer's check's to examine, not the launcher's.
        MappedCase{"MarkerNotOne", LauncherImage({.lesson = BlockSectionOf({kTutorial, kNotice, kNotes}, 2)}),
                   {kTutorial, kNotice, kNotes}},
        // Each block is found after the one before: a broken length hides the rest.
        MappedCase{"LessonLengthPastTheSection", WithU32(kGoodLauncher, kLesson + 4, kSection.size()), {}},
        MappedCase{"NotesLengthPastTheSection",
                   WithU32(kGoodLauncher, kLesson + kNotesAt + 4, kSection.size() - kNotesAt - kBlockHeaderSize + 1),
                   {kTutorial, kNotice, std::nullopt}},
        // The loader fills the rest of the section with zeros, which no block is made of.
        MappedCase{"FileHoldsLessOfTheSectionThanItsBlocks",
                   WithLessonHeader(kGoodLauncher, [](SectionHeader& s) { s.raw_size = kNotesAt + kBlockHeaderSize + 1; }),
                   {kTutorial, kNotice, std::nullopt}},
        MappedCase{"SectionShorterInMemoryThanItsBlocks",
                   WithLessonHeader(kGoodLauncher, [](SectionHeader& s) { s.virtual_size = kNoticeAt + kBlockHeaderSize; }),
                   {kTutorial, std::nullopt, std::nullopt}},
        MappedCase{"NoBlockSection",
                   WithLessonHeader(kGoodLauncher, [](SectionHeader& s) { s.name = ".other"; }), {}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace

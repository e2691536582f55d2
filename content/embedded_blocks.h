#pragma once
// The three byte blocks the executable carries, read in place where the
// loader mapped them: nothing copies them. How they are stored is in
// format/block_section.h; a block that cannot be found is empty.

#include <cstdint>
#include <span>

std::span<const std::uint8_t> TutorialImage();
std::span<const std::uint8_t> SubmissionNotice();
std::span<const std::uint8_t> TutorialNotes();

#pragma once
// The three byte blocks the executable carries, read in place where the
// loader mapped them: nothing copies them. How they are stored is in
// format/block_section.h. A block that is not there whole is none: a
// launcher damaged in transit writes nothing from it.

#include <cstddef>
#include <cstdint>

#include "host/host_services.h"

PackagedBlock TutorialImage();
PackagedBlock SubmissionNotice();
PackagedBlock TutorialNotes();

// Block `index` (the lesson, the notice, the notes) of the image the loader
// mapped at `image`, found through its own headers the way the packer's check
// reads a launcher's file.
PackagedBlock MappedImageBlock(const std::uint8_t* image, std::size_t index);

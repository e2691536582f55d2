// The packer's readers on any bytes at all, under libFuzzer with
// AddressSanitizer and UBSan. The first byte of an input chooses the reader
// (fuzz_input.h says how the rest is laid out); a crash, a leak, a hang or a
// broken promise of the packer (aborted below) is a finding.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "format/pe_headers.h"
#include "pack/launcher_facts.h"
#include "pack/program_rules.h"
#include "pack/pack_launcher.h"
#include "pack/signature_facts.h"
#include "pack/text_rules.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/unit/joined_pieces.h"

namespace {

void ReadHeaders(std::span<const std::uint8_t> bytes) {
  GuiProgramFault(bytes, kMachineI386);
  GuiProgramFault(bytes, kMachineAmd64);
  const PeHeaders headers = ReadPeHeaders(bytes);
  if (headers.stage != PeReadStage::kWhole) return;
  for (std::size_t i = 0; i < headers.section_count; ++i) ReadSection(bytes, headers, i);
  for (std::size_t i = 0; i < headers.directory_count; ++i) ReadDataDirectory(bytes, headers, i);
}

[[noreturn]] void Broken(const char* promise, const std::vector<Fault>& faults = {}) {
  std::fprintf(stderr, "broken: %s\n", promise);
  for (const Fault& fault : faults) std::fprintf(stderr, "  %s\n", fault.text.c_str());
  std::abort();
}

bool HasBlockSection(std::span<const std::uint8_t> stub) {
  SectionHeader found;
  return FindSection(stub, ReadPeHeaders(stub), kBlockSectionName, found);
}

// The blocks' section is the last, overlaps no other in the file or in
// memory, and the image's size covers it: what the loader needs.
void CheckBlockSectionPlace(std::span<const std::uint8_t> launcher) {
  const PeHeaders h = ReadPeHeaders(launcher);
  if (h.stage != PeReadStage::kWhole || h.section_count == 0) Broken("the packed launcher's headers cannot be read");
  const SectionHeader blocks = ReadSection(launcher, h, h.section_count - 1);
  if (blocks.name != kBlockSectionName) Broken("the packed launcher's last section is not .lesson");
  for (std::size_t i = 0; i + 1 < h.section_count; ++i) {
    const SectionHeader s = ReadSection(launcher, h, i);
    if (s.raw_size != 0 && std::uint64_t{s.raw_pointer} + s.raw_size > blocks.raw_pointer) {
      Broken(".lesson overlaps another section in the file");
    }
    if (std::uint64_t{s.virtual_address} + std::max(s.virtual_size, s.raw_size) > blocks.virtual_address) {
      Broken(".lesson overlaps another section in memory");
    }
  }
  if (std::uint64_t{blocks.virtual_address} + blocks.virtual_size > h.size_of_image) {
    Broken("the size of the image leaves out part of .lesson");
  }
}

// What a launcher packed from a stub must be, whatever the stub and blocks.
void Pack(const PackParts& parts) {
  Packed packed;
  if (PackLauncher(parts.stub, parts.blocks, packed)) return;
  const std::vector<std::uint8_t> launcher = JoinedPieces(packed);
  CheckBlockSectionPlace(launcher);

  Packed again;
  if (auto fault = PackLauncher(launcher, parts.blocks, again)) {
    Broken("the packed launcher is refused as a stub", {fault->fault});
  }
  if (JoinedPieces(again) != launcher) Broken("packed again with the same blocks, the launcher changes");

  // A stub whose every fact holds but the blocks' (it has none, or its old
  // ones are good) gives a launcher whose every fact holds.
  if (GuiProgramFault(parts.stub, kMachineI386)) return;
  const std::size_t stub_faults = CheckLauncher(parts.stub).faults.size();
  if (stub_faults != (HasBlockSection(parts.stub) ? 0 : 1)) return;
  const LauncherCheck check = CheckLauncher(launcher);
  if (!check.faults.empty()) Broken("a good stub packs into a launcher that fails --check", check.faults);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = ParseFuzzInput(std::span(data, size));
  switch (input.reader) {
    case FuzzReader::kHeaders: ReadHeaders(input.bytes); break;
    case FuzzReader::kCheck: CheckLauncher(input.bytes); break;
    case FuzzReader::kText: DocumentFault(input.bytes); break;
    case FuzzReader::kPack: Pack(PackPartsOf(input.bytes)); break;
    // The import and resource walks on files the program rules would stop first.
    case FuzzReader::kTables: CheckTables(input.bytes); break;
    case FuzzReader::kSignature: {
      SignedDigest signed_digest;
      SignedDigestFault(input.bytes, signed_digest);
      break;
    }
  }
  return 0;
}

#include "pack/launcher_facts.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <variant>

#include "format/block_section.h"
#include "format/pe_headers.h"
#include "pack/lesson_rules.h"
#include "pack/sha256.h"
#include "pack/text_rules.h"

namespace {

constexpr std::uint32_t kHighBit = 0x80000000;
constexpr std::uint32_t kGroupIcon = 14;
constexpr std::uint32_t kVersion = 16;
constexpr std::uint32_t kManifest = 24;
constexpr char kIconGroup[] = "DEFAULT_ICON";
constexpr const char* kBlockLabels[kBlockCount] = {"tutorial image", "submission notice", "tutorial notes"};

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// A structure a fact is about lies outside the file.
struct Unreadable {
  std::string what;
};

class Image {
public:
  Image(std::span<const std::uint8_t> bytes, const PeHeaders& headers) : bytes_(bytes), headers_(headers) {
    for (std::size_t i = 0; i < headers.section_count; ++i) {
      const SectionHeader s = ReadSection(bytes, headers, i);
      if (s.raw_pointer > bytes.size() || bytes.size() - s.raw_pointer < s.raw_size) {
        throw Unreadable{"section " + std::string(s.name) + " ends at " +
                         Hex(std::uint64_t{s.raw_pointer} + s.raw_size) + ", past the end of the " +
                         std::to_string(bytes.size()) + "-byte file"};
      }
      sections_.push_back(s);
    }
  }

  const std::vector<SectionHeader>& sections() const { return sections_; }

  std::uint32_t U16(std::size_t offset) const { return ReadU16(At(offset, 2), 0); }
  std::uint32_t U32(std::size_t offset) const { return ReadU32(At(offset, 4), 0); }

  std::span<const std::uint8_t> At(std::size_t offset, std::size_t size) const {
    if (offset > bytes_.size() || bytes_.size() - offset < size) {
      throw Unreadable{std::to_string(size) + " bytes at offset " + Hex(offset) + " lie past the end of the file"};
    }
    return bytes_.subspan(offset, size);
  }

  std::size_t OffsetOf(std::uint32_t rva) const {
    for (const SectionHeader& s : sections_) {
      if (rva >= s.virtual_address && rva - s.virtual_address < s.raw_size) {
        return s.raw_pointer + (rva - s.virtual_address);
      }
    }
    throw Unreadable{"address " + Hex(rva) + " lies in no section's data"};
  }

  // File offset of data directory `index`, or nothing when it is empty.
  std::optional<std::size_t> Directory(std::size_t index) const {
    const DataDirectory d = ReadDataDirectory(bytes_, headers_, index);
    if (d.address == 0) return std::nullopt;
    return OffsetOf(d.address);
  }

  // A DLL's name fits in a Windows path. Unbounded, a file of many
  // descriptors naming one long run of bytes costs a copy of it for each.
  std::string DllName(std::size_t offset) const {
    constexpr std::size_t kLongest = 260;
    const std::span<const std::uint8_t> rest = bytes_.subspan(std::min(offset, bytes_.size()));
    const std::span<const std::uint8_t> name = rest.first(std::min(rest.size(), kLongest + 1));
    const auto end = std::find(name.begin(), name.end(), 0);
    if (end == name.end()) {
      throw Unreadable{"the name at offset " + Hex(offset) +
                       (name.size() > kLongest ? " is longer than " + std::to_string(kLongest) + " bytes"
                                               : std::string(" runs to the end of the file"))};
    }
    return std::string(name.begin(), end);
  }

private:
  std::span<const std::uint8_t> bytes_;
  const PeHeaders& headers_;
  std::vector<SectionHeader> sections_;
};

std::vector<std::string> ImportedDlls(const Image& image) {
  std::vector<std::string> names;
  const auto start = image.Directory(kImportDirectory);
  if (!start) return names;
  // Descriptors of 20 bytes each, up to one whose name and first thunk are 0.
  for (std::size_t at = *start;; at += 20) {
    const std::uint32_t name = image.U32(at + 12);
    const std::uint32_t first_thunk = image.U32(at + 16);
    if (name == 0 && first_thunk == 0) return names;
    names.push_back(image.DllName(image.OffsetOf(name)));
  }
}

using ResourceKey = std::variant<std::uint32_t, std::string>;  // an id or a name

std::string KeyText(const ResourceKey& key) {
  if (const auto* id = std::get_if<std::uint32_t>(&key)) return std::to_string(*id);
  return std::get<std::string>(key);
}

// {type: its resources' ids and names}
std::map<ResourceKey, std::vector<ResourceKey>> ResourceTypes(const Image& image) {
  std::map<ResourceKey, std::vector<ResourceKey>> types;
  const auto root = image.Directory(kResourceDirectory);
  if (!root) return types;
  auto key = [&](std::uint32_t value) -> ResourceKey {
    if (!(value & kHighBit)) return value;
    const std::size_t at = *root + (value & ~kHighBit);
    const std::uint32_t length = image.U16(at);
    const std::span<const std::uint8_t> utf16 = image.At(at + 2, 2 * length);
    std::string name;
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint32_t unit = ReadU16(utf16, 2 * i);
      name += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return name;
  };
  auto entries = [&](std::size_t directory) {
    const std::uint32_t count = image.U16(directory + 12) + image.U16(directory + 14);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t i = 0; i < count; ++i) out.emplace_back(image.U32(directory + 16 + 8 * i), image.U32(directory + 20 + 8 * i));
    return out;
  };
  for (const auto& [type, target] : entries(*root)) {
    std::vector<ResourceKey>& names = types[key(type)];
    if (target & kHighBit) {
      for (const auto& entry : entries(*root + (target & ~kHighBit))) names.push_back(key(entry.first));
    }
  }
  return types;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
  return out;
}

// Compared without regard to case: the linker writes "KERNEL32.dll" and
// "ole32.dll" as the import libraries spell them.
bool IsWindowsDll(std::string name) {
  static const char* const kWindowsDlls[] = {
      "kernel32.dll", "user32.dll",  "gdi32.dll",   "shell32.dll",  "ole32.dll",  "oleaut32.dll",
      "msvcrt.dll",   "advapi32.dll", "comctl32.dll", "comdlg32.dll", "shlwapi.dll", "ws2_32.dll",
      "wininet.dll",  "urlmon.dll",  "winmm.dll",   "imm32.dll",    "version.dll", "ntdll.dll"};
  std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return std::find(std::begin(kWindowsDlls), std::end(kWindowsDlls), name) != std::end(kWindowsDlls);
}

void CheckImports(const Image& image, LauncherCheck& check) {
  const std::vector<std::string> dlls = ImportedDlls(image);
  std::vector<std::string> foreign;
  std::copy_if(dlls.begin(), dlls.end(), std::back_inserter(foreign), [](const std::string& d) { return !IsWindowsDll(d); });
  if (!foreign.empty()) {
    check.problems.push_back("imports from DLLs that are not Windows' own: " + Joined(foreign, ", "));
  }
  check.facts.push_back("imports: " + Joined(dlls, " ") + " (Windows' own DLLs only)");
}

void CheckResources(const Image& image, LauncherCheck& check) {
  const auto types = ResourceTypes(image);
  if (types.contains(kManifest)) {
    check.problems.push_back("has a manifest resource (type 24); a shipped launcher has none");
  }
  if (types.contains(kVersion)) {
    check.problems.push_back("has a version resource (type 16); a shipped launcher has none");
  }
  std::vector<std::string> groups;
  if (const auto found = types.find(kGroupIcon); found != types.end()) {
    for (const ResourceKey& name : found->second) groups.push_back(KeyText(name));
  }
  if (std::find(groups.begin(), groups.end(), kIconGroup) == groups.end()) {
    check.problems.push_back(std::string("has no icon group named ") + kIconGroup + " (icon groups found: " +
                             (groups.empty() ? "none" : Joined(groups, ", ")) + ")");
  }
  check.facts.push_back(std::string("resources: icon group ") + kIconGroup + ", no manifest, no version resource");
}

void CheckBlocks(std::span<const std::uint8_t> launcher, const Image& image, std::uint16_t machine,
                 LauncherCheck& check) {
  const auto section = std::find_if(image.sections().begin(), image.sections().end(),
                                    [](const SectionHeader& s) { return s.name == kBlockSectionName; });
  if (section == image.sections().end()) {
    check.problems.push_back("has no .lesson section, where the three blocks belong");
    return;
  }
  const std::uint32_t size =
      section->virtual_size ? std::min(section->virtual_size, section->raw_size) : section->raw_size;
  const BlockWalk walk = WalkBlocks(launcher.subspan(section->raw_pointer, size));
  for (std::size_t i = 0; i < walk.read; ++i) {
    const std::string label = kBlockLabels[i];
    const StoredBlock& block = walk.blocks[i];
    if (block.marker != kBlockMarker) {
      check.problems.push_back("the " + label + " block's marker is " + std::to_string(block.marker) + ", expected 1");
    }
    const auto problem = i == 0 ? ProgramProblem(block.data, machine) : DocumentProblem(block.data);
    if (problem) check.problems.push_back("the " + label + " block: " + *problem);
    check.facts.push_back(label + ": " + std::to_string(block.data.size()) + " bytes, SHA-256 ");
  }
  if (walk.end == BlockWalkEnd::kMissing) {
    check.problems.push_back(std::string("the ") + kBlockLabels[walk.read] + " block is missing: .lesson ends before it");
  } else if (walk.end == BlockWalkEnd::kOverruns) {
    check.problems.push_back(std::string("the ") + kBlockLabels[walk.read] + " block's length " +
                             std::to_string(walk.overrun_length) + " runs past the end of .lesson");
  }
  if (!check.problems.empty()) return;
  // Hashed last: 15 MB of work, only for a launcher whose every fact holds.
  for (std::size_t i = 0; i < kBlockCount; ++i) {
    check.facts[check.facts.size() - kBlockCount + i] += Sha256Hex(walk.blocks[i].data);
  }
}

}  // namespace

LauncherCheck CheckLauncher(std::span<const std::uint8_t> launcher) {
  LauncherCheck check;
  if (auto problem = ProgramProblem(launcher, kMachineI386)) {
    check.problems.push_back(*problem);
    return check;
  }
  const PeHeaders headers = ReadPeHeaders(launcher);
  std::optional<Image> image;
  try {
    if (headers.fault == PeFault::kSectionTableCut) throw Unreadable{"it runs past the end of the file"};
    image.emplace(launcher, headers);
  } catch (const Unreadable& e) {
    check.problems.push_back("the section table cannot be read: " + e.what);
    return check;
  }
  check.facts.push_back("program: PE32 for i386, Windows GUI subsystem");
  auto fact = [&](const char* what, auto&& run) {
    try {
      run();
    } catch (const Unreadable& e) {
      check.problems.push_back(std::string(what) + " cannot be read: " + e.what);
    }
  };
  fact("the imports", [&] { CheckImports(*image, check); });
  fact("the resources", [&] { CheckResources(*image, check); });
  fact("the blocks", [&] { CheckBlocks(launcher, *image, kMachineI386, check); });
  if (!check.problems.empty()) check.facts.clear();
  return check;
}

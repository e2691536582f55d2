#include "pack/launcher_facts.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <variant>

#include "format/block_section.h"
#include "format/pe_headers.h"
#include "pack/program_rules.h"
#include "pack/sha256.h"
#include "pack/text_rules.h"

namespace {

constexpr std::uint32_t kHighBit = 0x80000000;
constexpr std::uint32_t kGroupIcon = 14;
constexpr std::uint32_t kVersion = 16;
constexpr std::uint32_t kManifest = 24;
constexpr char16_t kIconGroup[] = u"DEFAULT_ICON";
constexpr const char* kBlockLabels[kBlockCount] = {"tutorial image", "submission notice", "tutorial notes"};
constexpr std::size_t kImportDescriptorSize = 20;
constexpr std::size_t kResourceEntrySize = 8;
// Bounds on the walks of a file's tables, far above what a launcher holds (7
// DLLs, a few resources), so that a hostile file is refused after little work.
constexpr std::size_t kMaxImportedDlls = 128;
constexpr std::size_t kMaxResourceEntries = 256;  // of the two levels read, all their directories together
constexpr std::size_t kLongestResourceName = 256;  // UTF-16 units

// The launcher's bytes as its sections lay them out, from headers read whole
// with at most kMaxSections sections. A read that falls outside the file gives
// nothing and keeps where it fell, for the line of the fact it was reading for.
class Image {
public:
  Image(std::span<const std::uint8_t> bytes, const PeHeaders& headers) : bytes_(bytes), headers_(headers) {
    for (std::size_t i = 0; i < headers_.section_count; ++i) sections_.push_back(ReadSection(bytes_, headers_, i));
  }

  std::optional<std::uint32_t> U16(std::size_t offset) {
    const auto bytes = At(offset, 2);
    if (!bytes) return std::nullopt;
    return ReadU16(*bytes, 0);
  }

  std::optional<std::uint32_t> U32(std::size_t offset) {
    const auto bytes = At(offset, 4);
    if (!bytes) return std::nullopt;
    return ReadU32(*bytes, 0);
  }

  std::optional<std::span<const std::uint8_t>> At(std::size_t offset, std::size_t size) {
    if (offset > bytes_.size() || bytes_.size() - offset < size) {
      return Unread(std::to_string(size) + " bytes at offset " + Hex(offset) + " lie past the end of the file");
    }
    return bytes_.subspan(offset, size);
  }

  std::optional<std::size_t> OffsetOf(std::uint32_t rva) {
    for (const SectionHeader& s : sections_) {
      if (rva >= s.virtual_address && rva - s.virtual_address < s.raw_size) {
        return s.raw_pointer + (rva - s.virtual_address);
      }
    }
    return Unread("address " + Hex(rva) + " lies in no section's data");
  }

  DataDirectory Directory(std::size_t index) const { return ReadDataDirectory(bytes_, headers_, index); }

  // A DLL's name fits in a Windows path. Unbounded, a file of many
  // descriptors naming one long run of bytes costs a copy of it for each.
  // Escaped: the name is printed.
  std::optional<std::string> DllName(std::size_t offset) {
    constexpr std::size_t kLongest = 260;
    const std::span<const std::uint8_t> rest = bytes_.subspan(std::min(offset, bytes_.size()));
    const std::span<const std::uint8_t> name = rest.first(std::min(rest.size(), kLongest + 1));
    const auto end = std::find(name.begin(), name.end(), 0);
    if (end == name.end()) {
      return Unread("the name at offset " + Hex(offset) +
                    (name.size() > kLongest ? " is longer than " + std::to_string(kLongest) + " bytes"
                                            : std::string(" runs to the end of the file")));
    }
    return Escaped(std::string_view(reinterpret_cast<const char*>(name.data()), end - name.begin()));
  }

  // After a read gave nothing: `what` cannot be read, and where that read fell.
  Fault Unreadable(const char* what) const { return {std::string(what) + " cannot be read: " + unread_}; }

  // Gives nothing, for a read that cannot go on: `where` says why.
  std::nullopt_t Unread(std::string where) {
    unread_ = std::move(where);
    return std::nullopt;
  }

private:

  std::span<const std::uint8_t> bytes_;
  const PeHeaders& headers_;
  std::vector<SectionHeader> sections_;
  std::string unread_;  // where the last read that gave nothing fell
};

// The names of the DLLs it imports from, or nothing when the table cannot be read.
std::optional<std::vector<std::string>> ImportedDlls(Image& image) {
  std::vector<std::string> names;
  const DataDirectory imports = image.Directory(kImportDirectory);
  if (imports.address == 0) return names;
  const auto start = image.OffsetOf(imports.address);
  if (!start) return std::nullopt;
  // Descriptors up to one whose name and first thunk are 0.
  for (std::size_t at = *start;; at += kImportDescriptorSize) {
    if (names.size() == kMaxImportedDlls) {
      return image.Unread("more than " + std::to_string(kMaxImportedDlls) +
                          " import descriptors, the packer's limit on imported DLLs");
    }
    const auto name = image.U32(at + 12);
    if (!name) return std::nullopt;
    const auto first_thunk = image.U32(at + 16);
    if (!first_thunk) return std::nullopt;
    if (*name == 0 && *first_thunk == 0) return names;
    const auto name_offset = image.OffsetOf(*name);
    if (!name_offset) return std::nullopt;
    const auto dll = image.DllName(*name_offset);
    if (!dll) return std::nullopt;
    names.push_back(*dll);
  }
}

using ResourceKey = std::variant<std::uint32_t, std::u16string>;  // an id or a name
using ResourceTypes = std::map<ResourceKey, std::vector<ResourceKey>>;  // {type: its resources' ids and names}

// Escaped, as every name read from a file; UTF-16 units past one byte as \uNNNN.
std::string KeyText(const ResourceKey& key) {
  if (const auto* id = std::get_if<std::uint32_t>(&key)) return std::to_string(*id);
  std::string text;
  for (const char16_t unit : std::get<std::u16string>(key)) {
    if (unit <= 0xFF) {
      const char byte = static_cast<char>(unit);
      text += Escaped(std::string_view(&byte, 1));
    } else {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      text += escape;
    }
  }
  return text;
}

// An entry's id, or its name (high bit set: the name's offset from the root).
std::optional<ResourceKey> ReadResourceKey(Image& image, std::size_t root, std::uint32_t value) {
  if (!(value & kHighBit)) return value;
  const std::size_t at = root + (value & ~kHighBit);
  const auto length = image.U16(at);
  if (!length) return std::nullopt;
  if (*length > kLongestResourceName) {
    return image.Unread("the name at offset " + Hex(at) + " is longer than " + std::to_string(kLongestResourceName) +
                        " UTF-16 units, the packer's limit on resource names");
  }
  const auto utf16 = image.At(at + 2, 2 * *length);
  if (!utf16) return std::nullopt;
  std::u16string name;
  for (std::size_t i = 0; i < *length; ++i) name += static_cast<char16_t>(ReadU16(*utf16, 2 * i));
  return name;
}

struct ResourceEntry {
  std::uint32_t key;     // an id, or where its name is
  std::uint32_t target;  // high bit set: a directory below it
};

// The directories of a resource tree as they are read: each at most once (the
// tree's three levels hang each directory below one entry, so one reached
// again is a loop), with at most kMaxResourceEntries entries in all.
class ResourceDirectories {
public:
  ResourceDirectories(Image& image, std::size_t root) : image_(image), root_(root) {}

  // The entries of the directory at `offset` from the root.
  std::optional<std::vector<ResourceEntry>> Read(std::uint32_t offset) {
    if (std::find(read_.begin(), read_.end(), offset) != read_.end()) {
      return image_.Unread("the directory at offset " + Hex(offset) +
                           " from the root is reached twice (a resource tree has three levels, no loops)");
    }
    read_.push_back(offset);
    const std::size_t directory = root_ + offset;
    const auto named = image_.U16(directory + 12);
    if (!named) return std::nullopt;
    const auto ids = image_.U16(directory + 14);
    if (!ids) return std::nullopt;
    entry_count_ += *named + *ids;
    if (entry_count_ > kMaxResourceEntries) {
      return image_.Unread("more than " + std::to_string(kMaxResourceEntries) +
                           " directory entries, the packer's limit on resource entries");
    }
    std::vector<ResourceEntry> entries;
    for (std::uint32_t i = 0; i < *named + *ids; ++i) {
      const auto key = image_.U32(directory + 16 + kResourceEntrySize * i);
      if (!key) return std::nullopt;
      const auto target = image_.U32(directory + 20 + kResourceEntrySize * i);
      if (!target) return std::nullopt;
      entries.push_back({*key, *target});
    }
    return entries;
  }

private:
  Image& image_;
  std::size_t root_;
  std::vector<std::uint32_t> read_;  // offsets from the root; no more than the entries allow
  std::size_t entry_count_ = 0;
};

// Its resource types, each with its resources' ids and names, or nothing
// when the directories cannot be read.
std::optional<ResourceTypes> ReadResourceTypes(Image& image) {
  ResourceTypes types;
  const DataDirectory resources = image.Directory(kResourceDirectory);
  if (resources.address == 0) return types;
  const auto root = image.OffsetOf(resources.address);
  if (!root) return std::nullopt;
  ResourceDirectories directories(image, *root);
  const auto type_entries = directories.Read(0);
  if (!type_entries) return std::nullopt;
  for (const ResourceEntry& type : *type_entries) {
    const auto type_key = ReadResourceKey(image, *root, type.key);
    if (!type_key) return std::nullopt;
    std::vector<ResourceKey>& names = types[*type_key];
    if (!(type.target & kHighBit)) continue;
    const auto entries = directories.Read(type.target & ~kHighBit);
    if (!entries) return std::nullopt;
    for (const ResourceEntry& entry : *entries) {
      const auto name = ReadResourceKey(image, *root, entry.key);
      if (!name) return std::nullopt;
      names.push_back(*name);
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

void CheckImports(Image& image, LauncherCheck& check) {
  const auto dlls = ImportedDlls(image);
  if (!dlls) {
    check.faults.push_back(image.Unreadable("the imports"));
    return;
  }
  std::vector<std::string> foreign;
  std::copy_if(dlls->begin(), dlls->end(), std::back_inserter(foreign),
               [](const std::string& d) { return !IsWindowsDll(d); });
  if (!foreign.empty()) {
    check.faults.push_back({"imports from DLLs that are not Windows' own: " + Joined(foreign, ", ")});
  }
  check.facts->imports = *dlls;
}

void CheckResources(Image& image, LauncherCheck& check) {
  const auto types = ReadResourceTypes(image);
  if (!types) {
    check.faults.push_back(image.Unreadable("the resources"));
    return;
  }
  if (types->contains(kManifest)) {
    check.faults.push_back({"has a manifest resource (type 24); a shipped launcher has none"});
  }
  if (types->contains(kVersion)) {
    check.faults.push_back({"has a version resource (type 16); a shipped launcher has none"});
  }
  std::vector<std::string> groups;
  bool has_icon_group = false;
  if (const auto found = types->find(kGroupIcon); found != types->end()) {
    for (const ResourceKey& name : found->second) {
      groups.push_back(KeyText(name));
      has_icon_group = has_icon_group || name == ResourceKey(kIconGroup);
    }
  }
  if (!has_icon_group) {
    check.faults.push_back({"has no icon group named " + KeyText(kIconGroup) + " (icon groups found: " +
                            (groups.empty() ? "none" : Joined(groups, ", ")) + ")"});
  }
  check.facts->resources = {groups, types->contains(kManifest), types->contains(kVersion)};
}

// On a launcher that keeps the program rules: every section's data is in the
// file. Returns the lesson's bytes when every fact holds.
std::span<const std::uint8_t> CheckBlocks(std::span<const std::uint8_t> launcher, std::uint16_t machine,
                                          LauncherCheck& check) {
  PeHeaders headers;
  SectionHeader section;
  if (!FindBlockSection(launcher, headers, section)) {
    SectionHeader anywhere;
    check.faults.push_back(FindSection(launcher, ReadPeHeaders(launcher), kBlockSectionName, anywhere)
                               ? Fault{"its .lesson section's header lies past the first " +
                                       std::to_string(kHeadersPageSize) +
                                       " bytes, the only part of the headers the launcher reads: it would find no "
                                       "blocks"}
                               : Fault{"has no .lesson section, where the three blocks belong"});
    return {};
  }
  const BlockWalk walk = WalkBlocks(launcher.subspan(section.raw_pointer, BlockSectionLength(section)));
  for (std::size_t i = 0; i < walk.read; ++i) {
    const std::string label = kBlockLabels[i];
    const StoredBlock& block = walk.blocks[i];
    if (block.marker != kBlockMarker) {
      check.faults.push_back({"the " + label + " block's marker is " + std::to_string(block.marker) + ", expected 1"});
    }
    const auto fault = i == 0 ? GuiProgramFault(block.data, machine) : DocumentFault(block.data);
    if (fault) check.faults.push_back({"the " + label + " block: " + fault->text});
    check.facts->blocks.push_back({label, block.data.size(), ""});
  }
  if (walk.end == BlockWalkEnd::kMissing) {
    check.faults.push_back(
        {std::string("the ") + kBlockLabels[walk.read] + " block is missing: .lesson ends before it"});
  } else if (walk.end == BlockWalkEnd::kOverruns) {
    check.faults.push_back({std::string("the ") + kBlockLabels[walk.read] + " block's length " +
                            std::to_string(walk.overrun_length) + " runs past the end of .lesson"});
  }
  if (!check.faults.empty()) return {};
  // Hashed last: 15 MB of work, only for a launcher whose every fact holds.
  for (std::size_t i = 0; i < kBlockCount; ++i) {
    check.facts->blocks[i].sha256 = Sha256Hex(walk.blocks[i].data);
  }
  return walk.blocks[0].data;
}

}  // namespace

LauncherCheck CheckTables(std::span<const std::uint8_t> launcher) {
  LauncherCheck check;
  check.facts.emplace();  // the walks fill it in; a fault found anywhere clears it
  const PeHeaders headers = ReadPeHeaders(launcher);
  if (headers.stage != PeReadStage::kWhole || headers.section_count > kMaxSections) {
    check.faults.push_back({"the section table cannot be read"});
    return check;
  }
  Image image(launcher, headers);
  CheckImports(image, check);
  CheckResources(image, check);
  return check;
}

LauncherCheck CheckLauncher(std::span<const std::uint8_t> launcher) {
  LauncherCheck check;
  if (auto fault = GuiProgramFault(launcher, kMachineI386)) {
    check.faults.push_back(*fault);
    return check;
  }
  check = CheckTables(launcher);
  check.facts->program = {"PE32", "i386", "Windows GUI"};
  const std::span<const std::uint8_t> lesson = CheckBlocks(launcher, kMachineI386, check);
  check.signature_fault = SignatureFault(launcher, check.signature.emplace());
  if (check.signature_fault) check.faults.push_back(*check.signature_fault);
  if (!check.faults.empty()) {
    check.facts.reset();
    return check;
  }
  check.lesson_signature_fault = SignatureFault(lesson, check.lesson_signature);
  return check;
}

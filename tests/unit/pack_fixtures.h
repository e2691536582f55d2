#pragma once
// Small PE files and texts made in memory, good and bad, with what the packer
// must say of each bad one: the packer's tests check them, and the fuzzer
// starts from them.
#include <sys/stat.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>
#include "format/block_section.h"
#include "format/pe_headers.h"
#include "format/stub_mark.h"
#include "pack/launcher_facts.h"
#include "pack/program_rules.h"
#include "pack/pack_launcher.h"
#include "pack/sha256.h"
#include "pack/text_rules.h"
#include "tests/unit/joined_pieces.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kI386 = 0x14C;
constexpr std::uint16_t kAmd64 = 0x8664;
constexpr std::uint32_t kPage = 0x1000;

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }
Bytes Utf8(std::u8string_view text) { return Bytes(text.begin(), text.end()); }
Bytes Utf16(std::u16string_view text, bool big_endian) {
  Bytes out = big_endian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char16_t unit : text) {
    const std::uint8_t low = unit & 0xFF, high = unit >> 8;
    out.insert(out.end(), big_endian ? std::initializer_list<std::uint8_t>{high, low}
                                     : std::initializer_list<std::uint8_t>{low, high});
  }
  return out;
}

void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8 & 0xFF;
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
Bytes Patched(Bytes b, std::size_t at, const Bytes& value) {
  std::copy(value.begin(), value.end(), b.begin() + at);
  return b;
}
Bytes LittleEndian32(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)}; }
template <typename T>
std::vector<T> Joined(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes PagePadded(Bytes b) {
  b.resize(AlignUp(b.size(), kPage));
  return b;
}

// A minimal program: the headers and one section of code holding the entry
// point, just what the loader and the rules read.
constexpr std::uint32_t kCode = 0x1000;  // its address
constexpr std::uint32_t kCodeSize = 0x100;
constexpr std::uint32_t kFileAlignment = 0x200;
struct Header {
  std::uint16_t machine = kI386;
  std::uint16_t subsystem = 2;
  std::optional<std::uint16_t> magic;
  std::optional<std::uint16_t> optional_size;
  std::uint32_t pe_offset = 0x40;
  std::uint16_t characteristics = 0x0102;  // an executable image, for a 32-bit machine
  std::uint32_t entry_point = kCode;
  std::uint32_t size_of_image = kCode + kPage;
  std::uint16_t section_count = 1;  // as many copies of the code's header
  std::uint32_t code_in_file = kFileAlignment;  // how much of it the section says the file holds
};
Bytes PeImage(const Header& h) {
  const std::uint16_t magic = h.magic.value_or(h.machine == kI386 ? 0x10B : 0x20B);
  const std::uint16_t optional_size = h.optional_size.value_or(magic == 0x10B ? 0xE0 : 0xF0);
  Bytes b(h.pe_offset);
  b[0] = 'M';
  b[1] = 'Z';
  Put32(b, 0x3C, h.pe_offset);
  b.resize(h.pe_offset);
  for (char c : {'P', 'E', '\0', '\0'}) b.push_back(c);
  const std::size_t coff = b.size(), optional = coff + 20;
  Put16(b, coff, h.machine);
  Put16(b, coff + 2, h.section_count);
  Put16(b, coff + 16, optional_size);
  Put16(b, coff + 18, h.characteristics);
  b.resize(optional + optional_size);
  if (optional_size >= 2) Put16(b, optional, magic);
  if (optional_size < 70) return b;
  const std::uint32_t code_at = AlignUp(b.size() + 40 * h.section_count, kFileAlignment);
  Put32(b, optional + 16, h.entry_point);
  Put32(b, optional + 32, kPage);
  Put32(b, optional + 36, kFileAlignment);
  Put32(b, optional + 56, h.size_of_image);
  Put32(b, optional + 60, code_at);
  Put16(b, optional + 68, h.subsystem);
  for (std::size_t i = 0; i < h.section_count; ++i) {
    Bytes header(40);
    std::copy_n(".text", 5, header.begin());
    Put32(header, 8, kCodeSize);
    Put32(header, 12, kCode);
    Put32(header, 16, h.code_in_file);
    Put32(header, 20, code_at);
    Put32(header, 36, 0x60000020);  // code, executable, readable
    b.insert(b.end(), header.begin(), header.end());
  }
  b.resize(code_at);
  b.resize(code_at + kFileAlignment, 0xC3);
  return b;
}

const Bytes kGoodI386 = PeImage({});
// The build's sample lesson: a real program from the linker.
const Bytes kSampleLesson = [] {
  std::ifstream in(LAUNCHER_PACKED_IMAGE, std::ios::binary);
  Bytes head(0x1000);
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  return head;
}();
const Bytes kGoodAmd64 = PeImage({.machine = kAmd64});

// A launcher laid out as the linker lays it out (file alignment equal to
// section alignment, so an address is its own file offset): imports,
// resources, the stub's mark, and the blocks or not.
constexpr std::uint32_t kIdata = kPage, kRsrc = 2 * kPage, kRdata = 3 * kPage, kLesson = 4 * kPage;
const std::vector<std::string> kLauncherDlls = {"GDI32.dll", "KERNEL32.dll", "msvcrt.dll", "ole32.dll",
                                                "OLEAUT32.dll", "SHELL32.dll", "USER32.dll"};
using ResourceKey = std::variant<std::uint32_t, std::string>;
const std::vector<std::pair<std::uint32_t, ResourceKey>> kLauncherResources = {{3, 1u}, {14, std::string("DEFAULT_ICON")}};

Bytes ImportSection(const std::vector<std::string>& dlls) {
  Bytes descriptors, names;
  const std::uint32_t names_at = kIdata + 20 * (dlls.size() + 1);
  for (const std::string& dll : dlls) {
    const std::size_t at = descriptors.size();
    Put32(descriptors, at + 12, names_at + names.size());
    Put32(descriptors, at + 16, kIdata);
    names.insert(names.end(), dll.begin(), dll.end());
    names.push_back(0);
  }
  descriptors.resize(descriptors.size() + 20);
  return Joined(descriptors, names);
}

// A root directory of types, each a directory of its resources' names or ids;
// the leaves below them are never read.
Bytes ResourceSection(const std::vector<std::pair<std::uint32_t, ResourceKey>>& resources) {
  std::map<std::uint32_t, std::vector<ResourceKey>> types;
  for (const auto& [type, name] : resources) types[type].push_back(name);
  std::size_t strings_at = 16 + 8 * types.size();
  for (const auto& [type, names] : types) strings_at += 16 + 8 * names.size();
  Bytes root, subdirectories, strings;
  auto directory = [&](Bytes& out, const std::vector<ResourceKey>& keys, const std::vector<std::uint32_t>& targets) {
    std::size_t named = 0;
    for (const auto& k : keys) named += std::holds_alternative<std::string>(k);
    const std::size_t at = out.size();
    Put16(out, at + 12, named);
    Put16(out, at + 14, keys.size() - named);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::uint32_t key;
      if (const auto* id = std::get_if<std::uint32_t>(&keys[i])) {
        key = *id;
      } else {
        const std::string& name = std::get<std::string>(keys[i]);
        key = 0x80000000 | (strings_at + strings.size());
        Put16(strings, strings.size(), name.size());
        for (char c : name) Put16(strings, strings.size(), static_cast<std::uint8_t>(c));
      }
      Put32(out, at + 16 + 8 * i, key);
      Put32(out, at + 20 + 8 * i, targets[i]);
    }
  };
  std::vector<ResourceKey> type_keys;
  std::vector<std::uint32_t> offsets;
  for (const auto& [type, names] : types) {
    type_keys.push_back(type);
    offsets.push_back(0x80000000 | (16 + 8 * types.size() + subdirectories.size()));
    directory(subdirectories, names, std::vector<std::uint32_t>(names.size()));
  }
  directory(root, type_keys, offsets);
  return Joined(Joined(root, subdirectories), strings);
}

// A resource tree's root of `entries` types. Looping: each points back at the
// root as its directory of resources; otherwise each is a leaf.
Bytes ResourceRoot(std::uint16_t entries, bool looping) {
  Bytes root(16);
  Put16(root, 14, entries);
  for (std::uint32_t i = 0; i < entries; ++i) {
    Put32(root, root.size(), i + 1);
    Put32(root, root.size(), looping ? 0x80000000 : 0);
  }
  return root;
}

Bytes BlockSectionOf(const std::vector<Bytes>& blocks, std::uint32_t marker = 1) {
  Bytes out;
  for (const Bytes& block : blocks) {
    out = PagePadded(out);
    Put32(out, out.size(), marker);
    Put32(out, out.size(), block.size());
    out = Joined(out, block);
  }
  return out;
}

const Bytes kTutorial = Joined(PagePadded(kGoodI386), Bytes(3 * 256, 0x5A));
const Bytes kNotice = Text("投稿须知\r\n");
const Bytes kNotes = Text("教程说明\r\n第二行\r\n");
const std::string kMark = std::string(kStubMarkHead) + std::string(kStubMarkTail);

struct Launcher {
  std::uint16_t machine = kI386;
  std::optional<std::uint16_t> magic;
  std::uint16_t subsystem = 2;
  std::vector<std::string> dlls = kLauncherDlls;
  std::vector<std::pair<std::uint32_t, ResourceKey>> resources = kLauncherResources;
  std::optional<Bytes> resource_section;  // in place of the one made from `resources`
  std::optional<Bytes> lesson = BlockSectionOf({kTutorial, kNotice, kNotes});
  std::uint32_t import_address = kIdata;
  std::uint32_t resource_address = kRsrc;
  std::string mark = kMark;
  std::uint32_t checksum = 0;
  std::uint32_t certificate_address = 0;
  std::uint32_t section_alignment = kPage;
  std::uint32_t mark_address = kRdata;  // in memory; in the file it stays at kRdata
  std::optional<std::uint32_t> mark_size_in_memory;
  std::optional<std::uint32_t> size_of_image;
  std::uint16_t optional_padding = 0;  // bytes past the data directories, which push the section table on
};

// Its entry point is in its first section, .idata.
Bytes LauncherImage(const Launcher& l) {
  struct Section {
    std::string name;
    std::uint32_t address;  // in memory
    std::uint32_t offset;   // in the file, past the headers' first page
    Bytes data;
    std::optional<std::uint32_t> size_in_memory;
  };
  std::vector<Section> sections = {{".idata", kIdata, kIdata - kPage, ImportSection(l.dlls)},
                                   {".rsrc", kRsrc, kRsrc - kPage, l.resource_section.value_or(ResourceSection(l.resources))},
                                   {".rdata", l.mark_address, kRdata - kPage, Text(l.mark), l.mark_size_in_memory}};
  if (l.lesson) sections.push_back({".lesson", kLesson, kLesson - kPage, *l.lesson});
  const std::uint16_t optional_size = (l.machine == kI386 && !l.magic ? 0xE0 : 0xF0) + l.optional_padding;
  Bytes image = PeImage({.machine = l.machine, .subsystem = l.subsystem, .magic = l.magic, .optional_size = optional_size});
  const std::size_t coff = 0x44, optional = coff + 20;
  const bool pe32 = image[optional] == 0x0B && image[optional + 1] == 0x01;
  const std::size_t directories = optional + (pe32 ? 96 : 112);
  const std::uint32_t headers_size = AlignUp(optional + optional_size + 40 * sections.size(), kPage);
  Put16(image, coff + 2, sections.size());
  Put32(image, optional + 32, l.section_alignment);
  Put32(image, optional + 36, kPage);
  Put32(image, optional + 56,
        l.size_of_image.value_or(kLesson + (l.lesson ? AlignUp(l.lesson->size(), kPage) : 0)));
  Put32(image, optional + 60, headers_size);
  Put32(image, optional + 64, l.checksum);
  Put32(image, directories - 4, 16);
  Put32(image, directories + 8 * 1, l.import_address);
  Put32(image, directories + 8 * 1 + 4, 1);
  Put32(image, directories + 8 * 2, l.resource_address);
  Put32(image, directories + 8 * 2 + 4, 1);
  Put32(image, directories + 8 * 4, l.certificate_address);
  image.resize(optional + optional_size);
  for (const Section& section : sections) {
    Bytes header(40);
    std::copy(section.name.begin(), section.name.end(), header.begin());
    Put32(header, 8, section.size_in_memory.value_or(section.data.size()));
    Put32(header, 12, section.address);
    Put32(header, 16, AlignUp(section.data.size(), kPage));
    Put32(header, 20, headers_size + section.offset);
    Put32(header, 36, 0x40000040);
    image = Joined(image, header);
  }
  image.resize(headers_size);
  for (const Section& section : sections) image = Joined(image, PagePadded(section.data));
  return image;
}

const Bytes kGoodLauncher = LauncherImage({});
const Bytes kStubI386 = LauncherImage({.lesson = std::nullopt});
const Bytes kStubAmd64 = LauncherImage({.machine = kAmd64, .lesson = std::nullopt});


std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes ReadBytes(const fs::path& path) {
  const std::string s = Slurp(path);
  return Bytes(s.begin(), s.end());
}

// --- every way a bad lesson or document is refused ---

struct BadFile {
  const char* name;
  std::optional<Bytes> bytes;  // none: the file is not there
  enum Role { kLessonForI386, kLessonForAmd64, kDocument } role;
  const char* fragment;
};

const BadFile kBadFiles[] = {
    {"missing.exe", std::nullopt, BadFile::kLessonForI386, "does not exist"},
    {"empty.exe", Bytes{}, BadFile::kLessonForI386, "is empty"},
    {"text.exe", Text("hello, this is not a program\r\nhello, this is not a program\r\n"), BadFile::kLessonForI386,
     "no MZ signature"},
    {"elf.exe", Joined(Text("\x7f" "ELF"), Bytes(200)), BadFile::kLessonForAmd64, "no MZ signature"},
    {"stub.exe", Joined(Text("MZ"), Bytes(30)), BadFile::kLessonForI386, "less than the 64-byte DOS header"},
    {"far.exe", Patched(kGoodI386, 0x3C, LittleEndian32(0x10000)), BadFile::kLessonForI386,
     "e_lfanew) 0x10000 is out of range"},
    {"edge.exe", Patched(kGoodI386, 0x3C, LittleEndian32(kGoodI386.size() - 23)), BadFile::kLessonForI386,
     "is out of range"},
    {"ne.exe", Patched(kGoodI386, 0x40, Text("NE")), BadFile::kLessonForI386, "no PE signature"},
    {"pe64.exe", kGoodAmd64, BadFile::kLessonForI386, "machine is 0x8664 (amd64), expected 0x14C (i386)"},
    {"pe32.exe", kGoodI386, BadFile::kLessonForAmd64, "machine is 0x14C (i386), expected 0x8664 (amd64)"},
    {"arm.exe", PeImage({.machine = 0xAA64, .magic = 0x20B}), BadFile::kLessonForAmd64, "machine is 0xAA64 (ARM64)"},
    {"console.exe", PeImage({.subsystem = 3}), BadFile::kLessonForI386,
     "subsystem is 3 (Windows console), expected 2 (Windows GUI)"},
    {"console64.exe", PeImage({.machine = kAmd64, .subsystem = 3}), BadFile::kLessonForAmd64,
     "subsystem is 3 (Windows console)"},
    {"native.exe", PeImage({.machine = kAmd64, .subsystem = 1}), BadFile::kLessonForAmd64, "subsystem is 1 (native)"},
    {"noopt.exe", PeImage({.optional_size = 0}), BadFile::kLessonForI386, "optional header cut short"},
    {"cutopt.exe", Bytes(kGoodI386.begin(), kGoodI386.begin() + 0x40 + 24 + 40), BadFile::kLessonForI386,
     "optional header cut short"},
    {"mixed.exe", PeImage({.magic = 0x20B, .optional_size = 0xE0}), BadFile::kLessonForI386,
     "magic is 0x20B, expected 0x10B (PE32)"},
    {"missing.txt", std::nullopt, BadFile::kDocument, "does not exist"},
    {"empty.txt", Bytes{}, BadFile::kDocument, "is empty"},
    {"utf8bom.txt", Joined({0xEF, 0xBB, 0xBF}, Text("投稿\r\n")), BadFile::kDocument, "UTF-8 byte-order mark"},
    {"utf16le.txt", Utf16(u"投稿\r\n", false), BadFile::kDocument, "UTF-16 byte-order mark"},
    {"utf16be.txt", Utf16(u"投稿\r\n", true), BadFile::kDocument, "UTF-16 byte-order mark"},
    {"utf16.txt", Bytes{'a', 0, 'b', 0, '\r', 0, '\n', 0}, BadFile::kDocument,
     "NUL byte at byte offset 1"},
    {"nul.txt", Joined(Text("line one\r\nline"), Joined({0}, Text("two\r\n"))), BadFile::kDocument,
     "NUL byte at byte offset 14"},
    // Some UTF-8 text is also well-formed GBK ("说明" is); this is not.
    {"utf8.txt", Utf8(u8"ok\r\n教程网 投稿\r\n"), BadFile::kDocument, "not valid GBK at byte offset 12 (bytes 91 20)"},
    {"badtrail.txt", Bytes{'a', 'b', '\r', '\n', 0xA2, 0xA0, '\r', '\n'}, BadFile::kDocument,
     "not valid GBK at byte offset 4"},
    {"cutchar.txt", Bytes{'a', 'b', 'c', '\r', '\n', 0xB5}, BadFile::kDocument, "not valid GBK at byte offset 5"},
    {"leadcr.txt", Bytes{'a', 'b', 0xB5, '\r', '\n'}, BadFile::kDocument, "not valid GBK at byte offset 2"},
    {"lf.txt", Text("第一行\r\n第二行\r\n第三行\n第四行\r\n"), BadFile::kDocument,
     "line 3 ends in a bare LF (every line must end in CR LF)"},
    {"lastlf.txt", Text("one\r\ntwo\n"), BadFile::kDocument, "line 2 ends in a bare LF"},
    {"unix.txt", Text("one\ntwo\n"), BadFile::kDocument, "line 1 ends in a bare LF"},
    {"cr.txt", Text("one\r\ntwo\rthree\r\n"), BadFile::kDocument, "line 2 ends in a bare CR"},
    {"lastcr.txt", Text("one\r\ntwo\r"), BadFile::kDocument, "line 2 ends in a bare CR"},
    {"crcrlf.txt", Text("one\r\r\n"), BadFile::kDocument, "line 1 ends in a bare CR"},
    {"open.txt", Text("第一行\r\n最后一行"), BadFile::kDocument, "the last line (line 2) does not end in CR LF"},
    // A program Windows cannot start: the click on the lesson's button would start nothing.
    {"cut400.exe", Bytes(kSampleLesson.begin(), kSampleLesson.begin() + 400), BadFile::kLessonForI386,
     "the section table cannot be read: it runs past the end of the file"},
    {"dll.exe", PeImage({.characteristics = 0x2102}), BadFile::kLessonForI386, "is a DLL, not a program"},
    {"object.exe", PeImage({.characteristics = 0x0100}), BadFile::kLessonForI386,
     "is not marked as an executable image (its characteristics are 0x100)"},
    {"rawpast.exe", Bytes(kGoodI386.begin(), kGoodI386.end() - 0x100), BadFile::kLessonForI386,
     "section .text ends at 0x400, past the end of the 768-byte file"},
    {"entry.exe", PeImage({.entry_point = 0x5000}), BadFile::kLessonForI386, "its entry point 0x5000 lies in no section"},
    {"entry64.exe", PeImage({.machine = kAmd64, .entry_point = kCode + kCodeSize}), BadFile::kLessonForAmd64,
     "its entry point 0x1100 lies in no section"},
    {"image.exe", PeImage({.size_of_image = kCode}), BadFile::kLessonForI386,
     "its size of image 0x1000 does not cover its sections, which end at 0x1100"},
    {"sections.exe", PeImage({.section_count = 97}), BadFile::kLessonForI386,
     "has 97 sections, more than the 96 the Windows loader takes"},
    // A section's name printed as it is would move the cursor and clear the screen.
    {"painted.exe", Patched(PeImage({.code_in_file = 0x10000}), 0x40 + 24 + 0xE0, Text("\x1b[2J\r\n")),
     BadFile::kLessonForI386, "section \\x1B[2J\\x0D\\x0A ends at 0x10200"},
};

// --- launchers with a fact that fails ---

struct BadLauncher {
  const char* fault;
  Bytes bytes;
  std::vector<std::string> fragments;  // one for every line the check must report, in order
};

const std::uint32_t kNotesBlock = kLesson + 3 * kPage;  // the tutorial takes two pages

const BadLauncher kBadLaunchers[] = {
    {"console program", LauncherImage({.subsystem = 3}), {"subsystem is 3 (Windows console), expected 2 (Windows GUI)"}},
    {"64-bit program", LauncherImage({.machine = kAmd64}), {"machine is 0x8664 (amd64), expected 0x14C (i386)"}},
    {"PE32+ header", LauncherImage({.magic = 0x20B}), {"magic is 0x20B, expected 0x10B (PE32)"}},
    {"a DLL of its own", LauncherImage({.dlls = Joined(kLauncherDlls, std::vector<std::string>{"zlib1.dll"})}), {"not Windows' own: zlib1.dll"}},
    {"linked without -static", LauncherImage({.dlls = {"KERNEL32.dll", "libstdc++-6.dll", "libgcc_s_dw2-1.dll"}}),
     {"not Windows' own: libstdc++-6.dll, libgcc_s_dw2-1.dll"}},
    {"a manifest", LauncherImage({.resources = Joined(kLauncherResources, {{24, 1u}})}), {"has a manifest resource (type 24)"}},
    {"a version resource", LauncherImage({.resources = Joined(kLauncherResources, {{16, 1u}})}),
     {"has a version resource (type 16)"}},
    {"icon under another name", LauncherImage({.resources = {{3, 1u}, {14, std::string("APP")}}}),
     {"no icon group named DEFAULT_ICON (icon groups found: APP)"}},
    {"icon by number", LauncherImage({.resources = {{3, 1u}, {14, 1u}}}), {"icon groups found: 1)"}},
    {"no resources", LauncherImage({.resources = {}}), {"icon groups found: none)"}},
    {"no blocks", LauncherImage({.lesson = std::nullopt}), {"has no .lesson section"}},
    {"marker 0", LauncherImage({.lesson = BlockSectionOf({kTutorial, kNotice, kNotes}, 0)}),
     {"tutorial image block's marker is 0", "submission notice block's marker is 0", "tutorial notes block's marker is 0"}},
    {"last block left out", LauncherImage({.lesson = BlockSectionOf({kTutorial, kNotice})}),
     {"the tutorial notes block is missing"}},
    {"length past the section", Patched(kGoodLauncher, kNotesBlock + 4, LittleEndian32(kPage)),
     {"the tutorial notes block's length 4096 runs past the end of .lesson"}},
    {"a byte of the notes made NUL", Patched(kGoodLauncher, kNotesBlock + 8 + 3, {0}),
     {"the tutorial notes block: has a NUL byte at byte offset 3"}},
    {"a console lesson", LauncherImage({.lesson = BlockSectionOf({PeImage({.subsystem = 3}), kNotice, kNotes})}),
     {"the tutorial image block: subsystem is 3"}},
    {"import table nowhere", LauncherImage({.import_address = 0x900000}),
     {"the imports cannot be read: address 0x900000 lies in no section's data"}},
    {"resource table nowhere", LauncherImage({.resource_address = 0x900000}),
     {"the resources cannot be read: address 0x900000 lies in no section's data"}},
    // Each descriptor naming one long run of bytes once cost a copy of it.
    {"a DLL name longer than a path", LauncherImage({.dlls = {"KERNEL32.dll", std::string(261, 'a')}}),
     {"the imports cannot be read: the name at offset 0x1049 is longer than 260 bytes"}},
    {"cut after the headers", Bytes(kGoodLauncher.begin(), kGoodLauncher.begin() + kPage),
     {"the section table cannot be read: section .idata ends at 0x2000, past the end of the 4096-byte file"}},
    // Names printed as they are would paint over the line: "every fact holds".
    {"a DLL name that paints the terminal", LauncherImage({.dlls = {"KERNEL32.dll", "x\x1b[2K\rUSER32.dll\n"}}),
     {"not Windows' own: x\\x1B[2K\\x0DUSER32.dll\\x0A"}},
    {"an icon group name that paints the terminal",
     LauncherImage({.resources = {{3, 1u}, {14, std::string("\x1b[1A\r\xE4")}}}),
     {"(icon groups found: \\x1B[1A\\x0D\\xE4)"}},
    // Each type's directory the root itself: the walk once grew as the square of the entries.
    {"resource directories in a loop", LauncherImage({.resource_section = ResourceRoot(200, true)}),
     {"the resources cannot be read: the directory at offset 0x0 from the root is reached twice"}},
    {"more resource entries than the limit", LauncherImage({.resource_section = ResourceRoot(257, false)}),
     {"the resources cannot be read: more than 256 directory entries, the packer's limit on resource entries"}},
    {"more DLLs than the limit", LauncherImage({.dlls = std::vector<std::string>(129, "USER32.dll")}),
     {"the imports cannot be read: more than 128 import descriptors, the packer's limit on imported DLLs"}},
    // The launcher reads only the headers' first page: its buttons would write nothing.
    {"blocks' header past the first page", LauncherImage({.optional_padding = 0xE80}),
     {"its .lesson section's header lies past the first 4096 bytes"}},
};

// --- stubs the packer refuses ---

BlockContents Blocks(const Bytes& lesson, const Bytes& notice, const Bytes& notes) { return {lesson, notice, notes}; }

struct BadStub {
  const char* fault;
  Bytes bytes;
  const char* fragment;
};

Bytes WithoutRoom(Bytes stub) {
  // The first section's data right after the section table: no room for one more header.
  const std::size_t table_end = 0x44 + 20 + 0xE0 + 3 * 40;
  Put32(stub, 0x44 + 20 + 60, table_end);
  Put32(stub, 0x44 + 20 + 0xE0 + 20, table_end);
  return stub;
}

const BadStub kBadStubs[] = {
    {"a lesson for a stub", kTutorial, "not a launcher stub: it lacks the stub's mark"},
    {"another program's mark", LauncherImage({.lesson = std::nullopt, .mark = "some other program"}), "lacks the stub's mark"},
    {"an ARM64 program", LauncherImage({.machine = 0xAA64, .magic = 0x20B, .lesson = std::nullopt}),
     "its machine is 0xAA64 (ARM64), not i386 or amd64"},
    {"signed", LauncherImage({.lesson = std::nullopt, .certificate_address = 0x8000}), "is signed"},
    {"something appended", Joined(kStubI386, Text("appended")), "has 8 bytes after its last section"},
    {"no room for a section header", WithoutRoom(kStubI386), "no room for one more section header"},
    {"blocks not the last section", [] {
       Bytes b = kGoodLauncher;  // the .lesson header swapped with .rdata's
       const std::size_t table = 0x44 + 20 + 0xE0;
       std::swap_ranges(b.begin() + table + 2 * 40, b.begin() + table + 3 * 40, b.begin() + table + 3 * 40);
       return b;
     }(), "its .lesson section is not the last one"},
    {"not a PE", Text("#!/bin/sh\n"), "no MZ signature"},
    {"cut after the headers", Bytes(kStubI386.begin(), kStubI386.begin() + kPage),
     "section .idata ends at 0x2000, past the end of the 4096-byte file"},
    {"headers past the first page", LauncherImage({.lesson = std::nullopt, .optional_padding = 0xE80}),
     "the blocks' section header would end at 0x1058, past the first 4096 bytes"},
    // Once blamed on the lesson: "is too large for a launcher".
    {"a huge size in memory", LauncherImage({.lesson = std::nullopt, .mark_size_in_memory = 0xFFFF0000}),
     "its size of image 0x4000 does not cover its sections, which end at 0xFFFF3000"},
    {"a section at the top of memory",
     LauncherImage({.lesson = std::nullopt, .mark_address = 0xFFFFE000, .size_of_image = 0xFFFFF000}),
     "its sections reach 0xFFFFF000 in memory"},
    {"an extreme section alignment", LauncherImage({.lesson = std::nullopt, .section_alignment = 0x80000000}),
     "section alignment 0x80000000), leaving no room below 4 GiB"},
    {"a DLL", [] {
       Bytes b = kStubI386;
       Put16(b, 0x44 + 18, 0x2102);
       return b;
     }(), "is a DLL, not a program"},
};

}  // namespace

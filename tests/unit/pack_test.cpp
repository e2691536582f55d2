// The packer: the lesson's and the documents' rules, the facts of a launcher,
// packing, and the command line, on small PE files made here in memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pack/block_section.h"
#include "pack/launcher_facts.h"
#include "pack/lesson_rules.h"
#include "pack/pack_launcher.h"
#include "pack/pe_headers.h"
#include "pack/sha256.h"
#include "pack/text_rules.h"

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

// A minimal PE header with no sections: just what the loader and the rules read.
struct Header {
  std::uint16_t machine = kI386;
  std::uint16_t subsystem = 2;
  std::optional<std::uint16_t> magic;
  std::optional<std::uint16_t> optional_size;
  std::uint32_t pe_offset = 0x40;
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
  const std::size_t coff = b.size();
  Put16(b, coff, h.machine);
  Put16(b, coff + 16, optional_size);
  Put16(b, coff + 18, 0x0102);
  b.resize(coff + 20 + optional_size);
  if (optional_size >= 2) Put16(b, coff + 20, magic);
  if (optional_size >= 70) Put16(b, coff + 20 + 68, h.subsystem);
  return b;
}

const Bytes kGoodI386 = PeImage({});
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
  std::optional<Bytes> lesson = BlockSectionOf({kTutorial, kNotice, kNotes});
  std::uint32_t import_address = kIdata;
  std::string mark = kMark;
  std::uint32_t checksum = 0;
  std::uint32_t certificate_address = 0;
};

Bytes LauncherImage(const Launcher& l) {
  std::vector<std::tuple<std::string, std::uint32_t, Bytes>> sections = {
      {".idata", kIdata, ImportSection(l.dlls)},
      {".rsrc", kRsrc, ResourceSection(l.resources)},
      {".rdata", kRdata, Text(l.mark)}};
  if (l.lesson) sections.emplace_back(".lesson", kLesson, *l.lesson);
  Bytes image = PeImage({.machine = l.machine, .subsystem = l.subsystem, .magic = l.magic});
  const std::size_t coff = 0x44, optional = coff + 20;
  const bool pe32 = image[optional] == 0x0B && image[optional + 1] == 0x01;
  const std::size_t directories = optional + (pe32 ? 96 : 112);
  Put16(image, coff + 2, sections.size());
  Put32(image, optional + 32, kPage);
  Put32(image, optional + 36, kPage);
  Put32(image, optional + 56, kLesson + (l.lesson ? AlignUp(l.lesson->size(), kPage) : 0));
  Put32(image, optional + 60, kPage);
  Put32(image, optional + 64, l.checksum);
  Put32(image, directories - 4, 16);
  Put32(image, directories + 8 * 1, l.import_address);
  Put32(image, directories + 8 * 1 + 4, 1);
  Put32(image, directories + 8 * 2, kRsrc);
  Put32(image, directories + 8 * 2 + 4, 1);
  Put32(image, directories + 8 * 4, l.certificate_address);
  image.resize(directories + 16 * 8);
  for (const auto& [name, address, data] : sections) {
    Bytes header(40);
    std::copy(name.begin(), name.end(), header.begin());
    Put32(header, 8, data.size());
    Put32(header, 12, address);
    Put32(header, 16, AlignUp(data.size(), kPage));
    Put32(header, 20, address);
    Put32(header, 36, 0x40000040);
    image = Joined(image, header);
  }
  image = PagePadded(image);
  for (const auto& [name, address, data] : sections) image = Joined(image, PagePadded(data));
  return image;
}

const Bytes kGoodLauncher = LauncherImage({});
const Bytes kStubI386 = LauncherImage({.lesson = std::nullopt});
const Bytes kStubAmd64 = LauncherImage({.machine = kAmd64, .lesson = std::nullopt});

// --- the command ---

struct Result {
  int status;
  std::string out, err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

Result LauncherPack(const std::vector<std::string>& args, const fs::path& scratch) {
  std::string command = LAUNCHER_PACK;
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >'" + (scratch / "stdout").string() + "' 2>'" + (scratch / "stderr").string() + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(scratch / "stdout"), Slurp(scratch / "stderr")};
}

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes ReadBytes(const fs::path& path) {
  const std::string s = Slurp(path);
  return Bytes(s.begin(), s.end());
}

class Scratch : public testing::Test {
protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pack_test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "io");
    io = dir / "io";  // where the command's own output is kept, apart from the files it works on
    fs::create_directories(dir / "work");
    work = dir / "work";
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path File(const std::string& name, const Bytes& bytes) {
    Write(work / name, bytes);
    return work / name;
  }
  std::vector<fs::path> WorkFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(work)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
  }
  // Exit 1, one line on stderr naming `path`, holding `fragment`, and nothing on stdout.
  void ExpectRefused(const Result& run, const fs::path& path, const std::string& fragment) const {
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind(path.string() + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(fragment), std::string::npos) << run.err;
  }
  std::vector<std::string> PackArgs(const fs::path& stub, const fs::path& lesson, const fs::path& notice,
                                    const fs::path& notes, const fs::path& output) const {
    return {"--stub", stub, "--lesson", lesson, "--notice", notice, "--notes", notes, "--output", output};
  }

  fs::path dir, io, work;
};

// --- every way a bad lesson or document is refused ---

struct BadFile {
  const char* name;
  std::optional<Bytes> bytes;  // none: the file is not there
  enum Role { kLessonForI386, kLessonForAmd64, kDocument } role;
  const char* fragment;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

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
};

class BadInput : public Scratch, public testing::WithParamInterface<BadFile> {};

// The file named, one line, nothing written: an output already there is kept as it was.
TEST_P(BadInput, IsRefusedWithOneLineNamingItAndNothingWritten) {
  const BadFile& c = GetParam();
  const fs::path bad = work / c.name;
  if (c.bytes) Write(bad, *c.bytes);
  const fs::path stub = File("launcher-stub.exe", c.role == BadFile::kLessonForAmd64 ? kStubAmd64 : kStubI386);
  const fs::path lesson = c.role == BadFile::kDocument
                              ? File("lesson.exe", c.role == BadFile::kLessonForAmd64 ? kGoodAmd64 : kTutorial)
                              : bad;
  const fs::path notice = c.role == BadFile::kDocument ? bad : File("tougao.txt", kNotice);
  const fs::path notes = File("shuoming.txt", kNotes);
  const fs::path output = File("launcher.exe", Text("an earlier launcher"));
  const std::vector<fs::path> before = WorkFiles();

  ExpectRefused(LauncherPack(PackArgs(stub, lesson, notice, notes, output), io), bad, c.fragment);
  EXPECT_EQ(Slurp(output), "an earlier launcher");
  EXPECT_EQ(WorkFiles(), before) << "nothing left beside the output";
  if (c.role == BadFile::kDocument) {  // the notes are checked by the same rules
    ExpectRefused(LauncherPack(PackArgs(stub, lesson, notes, bad, output), io), bad, c.fragment);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BadInput, testing::ValuesIn(kBadFiles), [](const auto& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
});

TEST(LessonRules, MinimalProgramsPassForTheirOwnMachineWhereverTheirHeadersAre) {
  EXPECT_EQ(ProgramProblem(kGoodI386, kI386), std::nullopt);
  EXPECT_EQ(ProgramProblem(kGoodAmd64, kAmd64), std::nullopt);
  EXPECT_EQ(ProgramProblem(PeImage({.machine = kAmd64, .pe_offset = 0x80}), kAmd64), std::nullopt);
}

TEST(SampleAssets, KeepTheRulesTheLauncherIsPackedBy) {
  for (const char* path : {LAUNCHER_PACKED_NOTICE, LAUNCHER_PACKED_NOTES}) {
    EXPECT_EQ(DocumentProblem(ReadBytes(path)), std::nullopt) << path;
  }
  EXPECT_EQ(ProgramProblem(ReadBytes(LAUNCHER_PACKED_IMAGE), kI386), std::nullopt);
}

// --- the facts of a launcher ---

struct BadLauncher {
  const char* fault;
  Bytes bytes;
  std::vector<std::string> fragments;  // one for every line the check must report, in order
};

void PrintTo(const BadLauncher& c, std::ostream* os) { *os << c.fault; }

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
    // Each descriptor naming one long run of bytes once cost a copy of it.
    {"a DLL name longer than a path", LauncherImage({.dlls = {"KERNEL32.dll", std::string(261, 'a')}}),
     {"the imports cannot be read: the name at offset 0x1049 is longer than 260 bytes"}},
    {"cut after the headers", Bytes(kGoodLauncher.begin(), kGoodLauncher.begin() + kPage),
     {"the section table cannot be read: section .idata ends at 0x2000, past the end of the 4096-byte file"}},
};

class LauncherFacts : public testing::TestWithParam<BadLauncher> {};

TEST_P(LauncherFacts, EveryFailedFactIsReported) {
  const LauncherCheck check = CheckLauncher(GetParam().bytes);
  ASSERT_EQ(check.problems.size(), GetParam().fragments.size()) << testing::PrintToString(check.problems);
  for (std::size_t i = 0; i < check.problems.size(); ++i) {
    EXPECT_NE(check.problems[i].find(GetParam().fragments[i]), std::string::npos) << check.problems[i];
  }
  EXPECT_TRUE(check.facts.empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, LauncherFacts, testing::ValuesIn(kBadLaunchers), [](const auto& info) {
  std::string name = info.param.fault;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

std::vector<std::string> BlockFacts(const std::vector<Bytes>& blocks) {
  const char* labels[] = {"tutorial image", "submission notice", "tutorial notes"};
  std::vector<std::string> facts;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    facts.push_back(std::string(labels[i]) + ": " + std::to_string(blocks[i].size()) + " bytes, SHA-256 " +
                    Sha256Hex(blocks[i]));
  }
  return facts;
}

TEST(LauncherFacts, ALauncherWithEveryFactHasItsBlocksLengthsAndHashes) {
  const LauncherCheck check = CheckLauncher(kGoodLauncher);
  EXPECT_EQ(check.problems, std::vector<std::string>{});
  const std::vector<std::string> blocks(check.facts.end() - 3, check.facts.end());
  EXPECT_EQ(blocks, BlockFacts({kTutorial, kNotice, kNotes}));
}

TEST(LauncherFacts, DocumentsSwappedShowInTheirLengthsAndHashes) {
  const LauncherCheck check = CheckLauncher(LauncherImage({.lesson = BlockSectionOf({kTutorial, kNotes, kNotice})}));
  ASSERT_EQ(check.problems, std::vector<std::string>{});
  const std::vector<std::string> blocks(check.facts.end() - 3, check.facts.end());
  EXPECT_EQ(blocks[1], "submission notice: " + std::to_string(kNotes.size()) + " bytes, SHA-256 " + Sha256Hex(kNotes));
}

TEST(Sha256, KnownDigests) {
  const std::pair<Bytes, const char*> cases[] = {
      {Text(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {Text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),  // 56 bytes: the length spills
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {Bytes(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [bytes, digest] : cases) EXPECT_EQ(Sha256Hex(bytes), digest) << bytes.size() << " bytes";
}

// --- packing ---

BlockContents Blocks(const Bytes& lesson, const Bytes& notice, const Bytes& notes) { return {lesson, notice, notes}; }

TEST(Packing, GivesALauncherWithEveryFactAndTheBlocksPageAligned) {
  const Packed packed = PackLauncher(kStubI386, Blocks(kTutorial, kNotice, kNotes));
  ASSERT_FALSE(packed.problem) << packed.problem->text;
  const Bytes launcher = JoinedPieces(packed);
  EXPECT_EQ(launcher, kGoodLauncher) << "the stub's bytes, the new section header and the blocks";
  EXPECT_EQ(packed.pieces[2].data(), kTutorial.data()) << "the lesson is written from where it was read";
  const LauncherCheck check = CheckLauncher(launcher);
  EXPECT_EQ(check.problems, std::vector<std::string>{});
}

TEST(Packing, ALauncherPackedAgainGetsTheNewBlocksInPlaceOfItsOwn) {
  const Bytes other_lesson = Joined(kTutorial, Bytes(5000, 1));
  const Packed once = PackLauncher(kStubI386, Blocks(kTutorial, kNotice, kNotes));
  const Packed again = PackLauncher(JoinedPieces(once), Blocks(other_lesson, kNotes, kNotice));
  const Packed direct = PackLauncher(kStubI386, Blocks(other_lesson, kNotes, kNotice));
  ASSERT_FALSE(again.problem) << again.problem->text;
  EXPECT_EQ(JoinedPieces(again), JoinedPieces(direct));
}

// The sum of 16-bit words with the carries folded back in, plus the length:
// worked by hand for small images, the field (at 2) left out of the sum.
TEST(Packing, PeChecksumSumsWordsFoldsCarriesAndAddsTheLength) {
  const std::pair<std::vector<Bytes>, std::uint32_t> cases[] = {
      {{{0x01, 0x02, 0x03, 0x04}}, 0x0201 + 0x0403 + 4},
      {{{0xFF, 0xFF, 0x02, 0x00}}, 0x0002 + 4},  // 0xFFFF + 2 = 0x10001, folded: 0x0002
      {{{0x01}, {0x02, 0x03}, {0x04}}, 0x0201 + 0x0403 + 4},  // pieces of odd length
      {{{0x01, 0x02, 0x03}}, 0x0201 + 0x0003 + 3},
  };
  for (const auto& [pieces, expected] : cases) {
    PeChecksum checksum;
    for (const Bytes& piece : pieces) checksum.Add(piece);
    EXPECT_EQ(checksum.Value(), expected) << testing::PrintToString(pieces);
  }
}

TEST(Packing, AStubWithAChecksumGetsTheChecksumOfTheLauncher) {
  const Packed packed = PackLauncher(LauncherImage({.lesson = std::nullopt, .checksum = 1}),
                                     Blocks(kTutorial, kNotice, kNotes));
  ASSERT_FALSE(packed.problem);
  const std::size_t field = 0x44 + 20 + 64;
  const Bytes launcher = JoinedPieces(packed);
  PeChecksum checksum;
  checksum.Add(Patched(launcher, field, LittleEndian32(0)));
  EXPECT_EQ(ReadU32(launcher, field), checksum.Value());
}

struct BadStub {
  const char* fault;
  Bytes bytes;
  const char* fragment;
};

void PrintTo(const BadStub& c, std::ostream* os) { *os << c.fault; }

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
};

class StubRefused : public testing::TestWithParam<BadStub> {};

TEST_P(StubRefused, NamesTheStub) {
  const Packed packed = PackLauncher(GetParam().bytes, Blocks(kTutorial, kNotice, kNotes));
  ASSERT_TRUE(packed.problem);
  EXPECT_EQ(packed.problem->input, PackInput::kStub);
  EXPECT_NE(packed.problem->text.find(GetParam().fragment), std::string::npos) << packed.problem->text;
  EXPECT_TRUE(packed.pieces.empty());
}

INSTANTIATE_TEST_SUITE_P(Stubs, StubRefused, testing::ValuesIn(kBadStubs), [](const auto& info) {
  std::string name = info.param.fault;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

// --- the command line ---

class Command : public Scratch {};

TEST_F(Command, PacksAndChecksWhatItPacked) {
  const fs::path output = work / "out" / "launcher.exe";
  fs::create_directories(output.parent_path());
  const Result pack = LauncherPack(PackArgs(File("launcher-stub.exe", kStubI386), File("lesson.exe", kTutorial),
                                         File("tougao.txt", kNotice), File("shuoming.txt", kNotes), output), io);
  EXPECT_EQ(std::make_tuple(pack.status, pack.out, pack.err), std::make_tuple(0, std::string(), std::string()));
  EXPECT_EQ(ReadBytes(output), kGoodLauncher);
  EXPECT_EQ(std::distance(fs::directory_iterator(output.parent_path()), fs::directory_iterator()), 1)
      << "no temporary file left";

  const Result check = LauncherPack({"--check", output}, io);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.err, "");
  std::string expected = output.string() + ": every fact holds\n";
  for (const std::string& fact : CheckLauncher(kGoodLauncher).facts) expected += "  " + fact + "\n";
  EXPECT_EQ(check.out, expected);
}

TEST_F(Command, CheckNamesTheLauncherInEveryLineAndFails) {
  const fs::path launcher = File("launcher.exe", kBadLaunchers[11].bytes);  // marker 0 in three blocks
  const Result run = LauncherPack({"--check", launcher}, io);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  const std::string prefix = launcher.string() + ": the ";
  EXPECT_EQ(run.err, prefix + "tutorial image block's marker is 0, expected 1\n" + prefix +
                         "submission notice block's marker is 0, expected 1\n" + prefix +
                         "tutorial notes block's marker is 0, expected 1\n");
  ExpectRefused(LauncherPack({"--check", work / "gone.exe"}, io), work / "gone.exe", "does not exist");
  ExpectRefused(LauncherPack({"--check", work}, io), work, "is a directory, not a file");
}

TEST_F(Command, RefusesAnOutputThatWouldOverwriteAnInputUnderAnyName) {
  const fs::path stub = File("launcher-stub.exe", kStubI386), lesson = File("lesson.exe", kTutorial),
                 notice = File("tougao.txt", kNotice), notes = File("shuoming.txt", kNotes);
  const fs::path link = work / "another-name.exe";
  fs::create_hard_link(lesson, link);
  const fs::path symlink = work / "symlink.exe";
  fs::create_symlink(notes, symlink);
  for (const fs::path& output : {stub, link, notice, symlink}) {
    SCOPED_TRACE(output);
    const std::vector<fs::path> before = WorkFiles();
    ExpectRefused(LauncherPack(PackArgs(stub, lesson, notice, notes, output), io), output, "the output must be a file of its own");
    EXPECT_EQ(WorkFiles(), before);
  }
  EXPECT_EQ(ReadBytes(lesson), kTutorial);
  EXPECT_EQ(ReadBytes(notes), kNotes);
}

TEST_F(Command, RefusesAStubThatIsNotOneAndAnOutputItCannotWrite) {
  const fs::path stub = File("launcher-stub.exe", kStubI386), lesson = File("lesson.exe", kTutorial),
                 notice = File("tougao.txt", kNotice), notes = File("shuoming.txt", kNotes);
  ExpectRefused(LauncherPack(PackArgs(lesson, lesson, notice, notes, work / "a.exe"), io), lesson, "not a launcher stub");
  ExpectRefused(LauncherPack(PackArgs(File("empty.exe", {}), lesson, notice, notes, work / "a.exe"), io),
                work / "empty.exe", "is empty");
  const std::vector<fs::path> before = WorkFiles();
  for (const fs::path& output : {work / "no-such-folder" / "a.exe", fs::path("/proc/launcher.exe"), work / "a-folder"}) {
    SCOPED_TRACE(output);
    fs::create_directory(work / "a-folder");
    ExpectRefused(LauncherPack(PackArgs(stub, lesson, notice, notes, output), io), output, "cannot be written");
    fs::remove(work / "a-folder");
    EXPECT_EQ(WorkFiles(), before) << "no temporary file left";
  }
}

TEST_F(Command, AWrongCommandLineGetsTheUsage) {
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"--check"},
      {"--check", "a.exe", "--output", "b.exe"},
      {"--stub", "s", "--lesson", "l", "--notice", "n", "--notes", "m"},
      {"--stub", "s", "--lesson", "l", "--notice", "n", "--notes", "m", "--output", "o", "--check", "c"},
      {"--stub", "s", "--stub", "s", "--lesson", "l", "--notice", "n", "--notes", "m", "--output", "o"},
      {"--lesson", "l", "--notice", "n", "--notes", "m", "--output", "o", "--sign", "x"},
      {"launcher.exe"},
  };
  for (const auto& line : lines) {
    const Result run = LauncherPack(line, io);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(line);
    EXPECT_EQ(run.err.rfind("usage: launcher-pack --stub", 0), 0u) << run.err;
  }
}

}  // namespace

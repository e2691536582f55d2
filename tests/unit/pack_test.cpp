// The packer: the lesson's and the documents' rules, the facts of a launcher,
// packing, and the command line, on small PE files made here in memory.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "pack/check_text.h"
#include "pack/sha256.h"
#include "pack_fixtures.h"

// gtest shows a fault as its line.
void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.text; }

namespace {

// --- the command ---

struct Result {
  int status;
  std::string out, err;
};

// `environment` (NAME=value ...) goes before the command. A packer that has
// not ended after 20 s is killed, so that one waiting forever fails its test.
Result LauncherPack(const std::vector<std::string>& args, const fs::path& scratch,
                    const std::string& environment = "", const fs::path& program = LAUNCHER_PACK) {
  std::string command = environment + " timeout -s KILL 20 " + program.string();
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >'" + (scratch / "stdout").string() + "' 2>'" + (scratch / "stderr").string() + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(scratch / "stdout"), Slurp(scratch / "stderr")};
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

// What `command` printed on standard output, with the exit status.
std::pair<int, std::string> Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The commit these sources are, when they are a git checkout of their own.
std::optional<std::string> SourceCommit() {
  const auto [status, out] = Output("git -C '" LAUNCHER_SOURCE_DIR "' rev-parse --show-toplevel HEAD 2>/dev/null");
  std::istringstream lines(out);
  std::string top, commit;
  if (status != 0 || !std::getline(lines, top) || !std::getline(lines, commit)) return std::nullopt;
  if (fs::weakly_canonical(top) != fs::weakly_canonical(LAUNCHER_SOURCE_DIR)) return std::nullopt;
  return commit;
}

std::string VersionLine() {
  const auto commit = SourceCommit();
  return std::string("launcher-pack ") + LAUNCHER_VERSION + (commit ? " (commit " + *commit + ")" : " (no git commit)");
}

// The JSON document in `file`, one value a line (tests/pack/json_lines.py),
// or a failure when it is not one JSON document.
std::vector<std::string> JsonLines(const fs::path& file) {
  const auto [status, out] = Output("'" PYTHON3 "' '" JSON_LINES "' '" + file.string() + "'");
  EXPECT_EQ(status, 0) << "not one JSON document: " << Slurp(file);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A value of ASCII text as json.dumps writes it.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::vector<std::string> PackerLines() {
  const auto commit = SourceCommit();
  return {"packer.version=" + Quoted(LAUNCHER_VERSION), "packer.commit=" + (commit ? Quoted(*commit) : "null")};
}

// --- every way a bad lesson or document is refused ---

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadInput : public Scratch, public testing::WithParamInterface<BadFile> {};

// The file named, one line, nothing written: an output already there is kept as it was.
TEST_P(BadInput, IsRefusedWithOneLineNamingItAndNothingWritten) {
  const BadFile& c = GetParam();
  const fs::path bad = work / c.name;
  if (c.bytes) Write(bad, *c.bytes);
  const fs::path stub = File("launcher-stub.exe", c.role == BadFile::kLessonForAmd64 ? kStubAmd64 : kStubI386);
  const fs::path lesson = c.role == BadFile::kDocument ? File("lesson.exe", kTutorial) : bad;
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
  EXPECT_EQ(GuiProgramFault(kGoodI386, kI386), std::nullopt);
  EXPECT_EQ(GuiProgramFault(kGoodAmd64, kAmd64), std::nullopt);
  EXPECT_EQ(GuiProgramFault(PeImage({.machine = kAmd64, .pe_offset = 0x80}), kAmd64), std::nullopt);
}

TEST(SampleAssets, KeepTheRulesTheLauncherIsPackedBy) {
  for (const char* path : {LAUNCHER_PACKED_NOTICE, LAUNCHER_PACKED_NOTES}) {
    EXPECT_EQ(DocumentFault(ReadBytes(path)), std::nullopt) << path;
  }
  EXPECT_EQ(GuiProgramFault(ReadBytes(LAUNCHER_PACKED_IMAGE), kI386), std::nullopt);
}

// --- the facts of a launcher ---

void PrintTo(const BadLauncher& c, std::ostream* os) { *os << c.fault; }

class LauncherFacts : public testing::TestWithParam<BadLauncher> {};

TEST_P(LauncherFacts, EveryFailedFactIsReported) {
  const LauncherCheck check = CheckLauncher(GetParam().bytes);
  ASSERT_EQ(check.faults.size(), GetParam().fragments.size()) << testing::PrintToString(check.faults);
  for (std::size_t i = 0; i < check.faults.size(); ++i) {
    EXPECT_NE(check.faults[i].text.find(GetParam().fragments[i]), std::string::npos) << check.faults[i].text;
  }
  EXPECT_FALSE(check.facts);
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
  EXPECT_EQ(check.faults, std::vector<Fault>{});
  const std::vector<std::string> lines = FactLines(check);
  const std::vector<std::string> blocks(lines.end() - 3, lines.end());
  EXPECT_EQ(blocks, BlockFacts({kTutorial, kNotice, kNotes}));
}

TEST(LauncherFacts, DocumentsSwappedShowInTheirLengthsAndHashes) {
  const LauncherCheck check = CheckLauncher(LauncherImage({.lesson = BlockSectionOf({kTutorial, kNotes, kNotice})}));
  ASSERT_EQ(check.faults, std::vector<Fault>{});
  const std::vector<std::string> lines = FactLines(check);
  const std::vector<std::string> blocks(lines.end() - 3, lines.end());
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

TEST(Packing, GivesALauncherWithEveryFactAndTheBlocksPageAligned) {
  Packed packed;
  const auto fault = PackLauncher(kStubI386, Blocks(kTutorial, kNotice, kNotes), packed);
  ASSERT_FALSE(fault) << fault->fault.text;
  const Bytes launcher = JoinedPieces(packed);
  EXPECT_EQ(launcher, kGoodLauncher) << "the stub's bytes, the new section header and the blocks";
  EXPECT_EQ(packed.Pieces()[2].data(), kTutorial.data()) << "the lesson is written from where it was read";
  const LauncherCheck check = CheckLauncher(launcher);
  EXPECT_EQ(check.faults, std::vector<Fault>{});
}

TEST(Packing, ALauncherPackedAgainGetsTheNewBlocksInPlaceOfItsOwn) {
  const Bytes other_lesson = Joined(kTutorial, Bytes(5000, 1));
  Packed once, again, direct;
  ASSERT_FALSE(PackLauncher(kStubI386, Blocks(kTutorial, kNotice, kNotes), once));
  const auto fault = PackLauncher(JoinedPieces(once), Blocks(other_lesson, kNotes, kNotice), again);
  ASSERT_FALSE(fault) << fault->fault.text;
  ASSERT_FALSE(PackLauncher(kStubI386, Blocks(other_lesson, kNotes, kNotice), direct));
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
  Packed packed;
  ASSERT_FALSE(PackLauncher(LauncherImage({.lesson = std::nullopt, .checksum = 1}), Blocks(kTutorial, kNotice, kNotes),
                            packed));
  const std::size_t field = 0x44 + 20 + 64;
  const Bytes launcher = JoinedPieces(packed);
  PeChecksum checksum;
  checksum.Add(Patched(launcher, field, LittleEndian32(0)));
  EXPECT_EQ(ReadU32(launcher, field), checksum.Value());
}

void PrintTo(const BadStub& c, std::ostream* os) { *os << c.fault; }

class StubRefused : public testing::TestWithParam<BadStub> {};

TEST_P(StubRefused, NamesTheStub) {
  Packed packed;
  const auto fault = PackLauncher(GetParam().bytes, Blocks(kTutorial, kNotice, kNotes), packed);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->input, PackInput::kStub);
  EXPECT_NE(fault->fault.text.find(GetParam().fragment), std::string::npos) << fault->fault.text;
  EXPECT_TRUE(packed.head.empty()) << "no launcher";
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
  for (const std::string& fact : FactLines(CheckLauncher(kGoodLauncher))) expected += "  " + fact + "\n";
  EXPECT_EQ(check.out, expected + "checked by " + VersionLine() + "\n");
}

TEST_F(Command, CheckNamesTheLauncherInEveryLineAndFails) {
  const auto marker_0 = std::find_if(std::begin(kBadLaunchers), std::end(kBadLaunchers),
                                     [](const BadLauncher& l) { return std::string_view(l.fault) == "marker 0"; });
  ASSERT_NE(marker_0, std::end(kBadLaunchers));
  const fs::path launcher = File("launcher.exe", marker_0->bytes);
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

// --- what is not a regular file, as an input or as the output ---

enum class Node { kFifo, kSocket, kCharacterDevice };

// A node of that kind at `path`, or false where this test may not make one.
bool MakeNode(const fs::path& path, Node node) {
  switch (node) {
    case Node::kFifo: return mkfifo(path.c_str(), 0600) == 0;
    case Node::kSocket: {
      const int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address = {.sun_family = AF_UNIX};
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(s);
      return bound;
    }
    case Node::kCharacterDevice: return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
  }
  return false;
}

mode_t TypeOf(const fs::path& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

struct OddInput {
  const char* name;
  Node node;
  const char* option;  // the one it is given as; --check alone
  const char* fragment;
};

const OddInput kOddInputs[] = {
    // Opening a FIFO waits for a writer that never comes.
    {"FifoAsTheLesson", Node::kFifo, "--lesson", "is a FIFO (named pipe), not a file"},
    {"FifoToCheck", Node::kFifo, "--check", "is a FIFO (named pipe), not a file"},
    {"SocketAsTheStub", Node::kSocket, "--stub", "is a socket, not a file"},
    {"DeviceAsTheNotice", Node::kCharacterDevice, "--notice", "is a character device, not a file"},
};

void PrintTo(const OddInput& c, std::ostream* os) { *os << c.name; }

class NotAFileInput : public Scratch, public testing::WithParamInterface<OddInput> {};

TEST_P(NotAFileInput, IsRefusedAtOnceWithOneLineNamingIt) {
  const OddInput& c = GetParam();
  const fs::path odd = work / "odd";
  if (!MakeNode(odd, c.node)) GTEST_SKIP() << "cannot make " << odd << " here";
  std::map<std::string, fs::path> files = {{"--stub", File("launcher-stub.exe", kStubI386)},
                                           {"--lesson", File("lesson.exe", kTutorial)},
                                           {"--notice", File("tougao.txt", kNotice)},
                                           {"--notes", File("shuoming.txt", kNotes)},
                                           {"--output", File("launcher.exe", Text("an earlier launcher"))}};
  files[c.option] = odd;
  const std::vector<fs::path> before = WorkFiles();
  const mode_t type = TypeOf(odd);
  const Result run = std::string_view(c.option) == "--check"
                         ? LauncherPack({"--check", odd}, io)
                         : LauncherPack(PackArgs(files["--stub"], files["--lesson"], files["--notice"],
                                                 files["--notes"], files["--output"]), io);
  ExpectRefused(run, odd, c.fragment);
  EXPECT_EQ(Slurp(files["--output"]), "an earlier launcher");
  EXPECT_EQ(WorkFiles(), before);
  EXPECT_EQ(TypeOf(odd), type);
}

INSTANTIATE_TEST_SUITE_P(Nodes, NotAFileInput, testing::ValuesIn(kOddInputs),
                         [](const auto& info) { return std::string(info.param.name); });

struct OddOutput {
  const char* name;
  Node node;
  bool through_a_link;  // the output names a symbolic link to the node
  const char* fragment;
};

const OddOutput kOddOutputs[] = {
    // As root, a device (/dev/null) was once replaced by the launcher.
    {"CharacterDevice", Node::kCharacterDevice, false, "cannot be written: it is a character device, not a file"},
    {"LinkToACharacterDevice", Node::kCharacterDevice, true, "it is a character device, not a file"},
    {"Fifo", Node::kFifo, false, "cannot be written: it is a FIFO (named pipe), not a file"},
    {"Socket", Node::kSocket, false, "cannot be written: it is a socket, not a file"},
};

void PrintTo(const OddOutput& c, std::ostream* os) { *os << c.name; }

class NotAFileOutput : public Scratch, public testing::WithParamInterface<OddOutput> {};

TEST_P(NotAFileOutput, IsRefusedAndLeftAsItWas) {
  const OddOutput& c = GetParam();
  const fs::path node = work / "node";
  if (!MakeNode(node, c.node)) GTEST_SKIP() << "cannot make " << node << " here";
  const fs::path output = c.through_a_link ? work / "link" : node;
  if (c.through_a_link) fs::create_symlink(node, output);
  const fs::path stub = File("launcher-stub.exe", kStubI386), lesson = File("lesson.exe", kTutorial),
                 notice = File("tougao.txt", kNotice), notes = File("shuoming.txt", kNotes);
  const std::vector<fs::path> before = WorkFiles();
  const mode_t output_type = TypeOf(output), node_type = TypeOf(node);

  ExpectRefused(LauncherPack(PackArgs(stub, lesson, notice, notes, output), io), output, c.fragment);
  EXPECT_EQ(WorkFiles(), before);
  EXPECT_EQ(TypeOf(output), output_type);
  EXPECT_EQ(TypeOf(node), node_type);
}

INSTANTIATE_TEST_SUITE_P(Nodes, NotAFileOutput, testing::ValuesIn(kOddOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the world changing under the packer (tests/unit/pack_interference.c) ---

const std::string kInterference = std::string("LD_PRELOAD=") + PACK_INTERFERENCE;
// Big enough to be written in pieces of 64 KiB and more, and to span many pages.
const Bytes kLargeLesson = Joined(kTutorial, Bytes(1 << 20, 0x5A));

struct CutInput {
  const char* name;
  const char* option;  // the input cut short the moment it is first read; --check alone
};

const CutInput kCutInputs[] = {
    {"TheStub", "--stub"},
    {"TheLesson", "--lesson"},
    {"ALauncherToCheck", "--check"},
};

void PrintTo(const CutInput& c, std::ostream* os) { *os << c.name; }

class CutWhileRead : public Scratch, public testing::WithParamInterface<CutInput> {};

// Once ended by SIGBUS, or blamed on the output.
TEST_P(CutWhileRead, EndsWithOneLineNamingTheInputThatChanged) {
  const CutInput& c = GetParam();
  const bool check = std::string_view(c.option) == "--check";
  const fs::path stub = File("launcher-stub.exe", check ? kGoodLauncher : kStubI386),
                 lesson = File("lesson.exe", kLargeLesson), notice = File("tougao.txt", kNotice),
                 notes = File("shuoming.txt", kNotes), output = File("launcher.exe", Text("an earlier launcher"));
  const fs::path cut = std::string_view(c.option) == "--lesson" ? lesson : stub;
  const std::vector<fs::path> before = WorkFiles();
  const std::string environment = kInterference + " PACK_CUT='" + cut.string() + "'";
  const Result run = check ? LauncherPack({"--check", cut}, io, environment)
                           : LauncherPack(PackArgs(stub, lesson, notice, notes, output), io, environment);
  ExpectRefused(run, cut, "changed while it was read");
  EXPECT_EQ(Slurp(output), "an earlier launcher");
  EXPECT_EQ(WorkFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CutWhileRead, testing::ValuesIn(kCutInputs),
                         [](const auto& info) { return std::string(info.param.name); });

struct Interruption {
  const char* name;
  int signal_number;  // raised as the launcher is written
  bool unnamed_files;  // the folder's file system can write a file before naming it
};

const Interruption kInterruptions[] = {
    {"Sigint", SIGINT, true},
    {"Sigterm", SIGTERM, true},
    {"SighupAsATerminalCloses", SIGHUP, true},
    {"Sigkill", SIGKILL, true},
    {"SigintWithoutUnnamedFiles", SIGINT, false},
    {"SigtermWithoutUnnamedFiles", SIGTERM, false},
    {"SighupWithoutUnnamedFiles", SIGHUP, false},
};

void PrintTo(const Interruption& c, std::ostream* os) { *os << c.name; }

class Interrupted : public Scratch, public testing::WithParamInterface<Interruption> {};

TEST_P(Interrupted, LeavesNoFileBehindAndTheEarlierLauncherAsItWas) {
  const Interruption& c = GetParam();
  const fs::path stub = File("launcher-stub.exe", kStubI386), lesson = File("lesson.exe", kLargeLesson),
                 notice = File("tougao.txt", kNotice), notes = File("shuoming.txt", kNotes),
                 output = File("launcher.exe", Text("an earlier launcher"));
  const std::vector<fs::path> before = WorkFiles();
  const std::string environment = kInterference + " PACK_SIGNAL=" + std::to_string(c.signal_number) +
                                  (c.unnamed_files ? "" : " PACK_NO_TMPFILE=1");
  const Result run = LauncherPack(PackArgs(stub, lesson, notice, notes, output), io, environment);
  EXPECT_NE(run.status, 0) << "ended by the signal";
  EXPECT_EQ(WorkFiles(), before);
  EXPECT_EQ(Slurp(output), "an earlier launcher");
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::ValuesIn(kInterruptions),
                         [](const auto& info) { return std::string(info.param.name); });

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

// --- what the command says of itself, and its facts as JSON ---

TEST_F(Command, HelpIsTheUsageOnStandardOutputWithExitZero) {
  const std::string usage = LauncherPack({}, io).err;
  for (const char* option : {"--help", "-h"}) {
    const Result run = LauncherPack({option}, io);
    EXPECT_EQ(std::make_tuple(run.status, run.out, run.err), std::make_tuple(0, usage, std::string())) << option;
  }
}

TEST_F(Command, VersionIsOneLineWithTheReleaseAndTheCommit) {
  const Result run = LauncherPack({"--version"}, io);
  EXPECT_EQ(std::make_tuple(run.status, run.out, run.err), std::make_tuple(0, VersionLine() + "\n", std::string()));
}

TEST_F(Command, CheckEndsWithThePackerThatChecked) {
  const Result run = LauncherPack({"--check", File("launcher.exe", kGoodLauncher)}, io);
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.out.empty());
  const std::string last_line = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
  EXPECT_EQ(last_line, "checked by " + VersionLine() + "\n");
}

// Without --stub: launcher-stub.exe in the packer's own folder, the release
// kit's layout, found also when the packer is started through a link.
TEST_F(Command, WithoutStubPacksWithTheStubBesideThePacker) {
  const fs::path kit = work / "kit", elsewhere = work / "bin";
  fs::create_directories(kit);
  fs::create_directories(elsewhere);
  fs::copy_file(LAUNCHER_PACK, kit / "launcher-pack");
  fs::create_symlink(kit / "launcher-pack", elsewhere / "launcher-pack");
  const fs::path stub = File("kit/launcher-stub.exe", kStubI386);
  const fs::path lesson = File("lesson.exe", kTutorial), notice = File("tougao.txt", kNotice),
                 notes = File("shuoming.txt", kNotes), output = work / "launcher.exe";
  for (const fs::path& program : {kit / "launcher-pack", elsewhere / "launcher-pack"}) {
    SCOPED_TRACE(program);
    fs::remove(output);
    const Result run =
        LauncherPack({"--lesson", lesson, "--notice", notice, "--notes", notes, "--output", output}, io, "", program);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, output.string() + ": packed with the stub beside launcher-pack, " +
                           fs::canonical(stub).string() + "\n");
    EXPECT_EQ(ReadBytes(output), kGoodLauncher);
  }
}

TEST_F(Command, WithoutStubAndNoneBesideThePackerNamesWhereItLooked) {
  const fs::path kit = work / "kit";
  fs::create_directories(kit);
  fs::copy_file(LAUNCHER_PACK, kit / "launcher-pack");
  const fs::path lesson = File("lesson.exe", kTutorial), notice = File("tougao.txt", kNotice),
                 notes = File("shuoming.txt", kNotes);
  const std::vector<fs::path> before = WorkFiles();
  const Result run = LauncherPack(
      {"--lesson", lesson, "--notice", notice, "--notes", notes, "--output", work / "launcher.exe"}, io, "",
      kit / "launcher-pack");
  ExpectRefused(run, fs::canonical(kit) / "launcher-stub.exe", "does not exist");
  EXPECT_EQ(WorkFiles(), before);
}

TEST_F(Command, CheckJsonHoldsTheFactsOfAGoodLauncher) {
  const fs::path launcher = File("launcher.exe", kGoodLauncher);
  const Result run = LauncherPack({"--check", launcher, "--json"}, io);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> expected = {"file=" + Quoted(launcher)};
  for (const std::string& line : PackerLines()) expected.push_back(line);
  for (const char* line : {"every_fact_holds=true", "program.format=\"PE32\"", "program.machine=\"i386\"",
                           "program.subsystem=\"Windows GUI\""}) {
    expected.push_back(line);
  }
  for (std::size_t i = 0; i < kLauncherDlls.size(); ++i) {
    expected.push_back("imports." + std::to_string(i) + "=" + Quoted(kLauncherDlls[i]));
  }
  for (const char* line : {"resources.icon_groups.0=\"DEFAULT_ICON\"", "resources.manifest=false",
                           "resources.version_resource=false"}) {
    expected.push_back(line);
  }
  const std::pair<const char*, const Bytes&> blocks[] = {
      {"tutorial image", kTutorial}, {"submission notice", kNotice}, {"tutorial notes", kNotes}};
  for (std::size_t i = 0; i < std::size(blocks); ++i) {
    const std::string at = "blocks." + std::to_string(i) + ".";
    expected.push_back(at + "name=" + Quoted(blocks[i].first));
    expected.push_back(at + "length=" + std::to_string(blocks[i].second.size()));
    expected.push_back(at + "sha256=" + Quoted(Sha256Hex(blocks[i].second)));
  }
  for (const char* line : {"signature.signed=false", "signature.digest=null", "signature.signer=null",
                           "lesson_signature.signed=false", "lesson_signature.digest=null",
                           "lesson_signature.signer=null", "faults=[]"}) {
    expected.push_back(line);
  }
  Write(io / "json", Text(run.out));
  EXPECT_EQ(JsonLines(io / "json"), expected);
}

TEST_F(Command, CheckJsonHoldsEveryFaultOfARefusedFile) {
  const auto marker_0 = std::find_if(std::begin(kBadLaunchers), std::end(kBadLaunchers),
                                     [](const BadLauncher& l) { return std::string_view(l.fault) == "marker 0"; });
  ASSERT_NE(marker_0, std::end(kBadLaunchers));
  const struct {
    fs::path file;
    std::vector<std::string> signature;  // its lines: what could be read of it
    std::vector<std::string> facts;
  } cases[] = {
      {File("launcher.exe", marker_0->bytes),
       {"signature.signed=false", "signature.digest=null", "signature.signer=null"},
       {"the tutorial image block's marker is 0, expected 1", "the submission notice block's marker is 0, expected 1",
        "the tutorial notes block's marker is 0, expected 1"}},
      {work / "gone.exe", {"signature=null"}, {"does not exist"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Result run = LauncherPack({"--json", "--check", c.file}, io);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    std::vector<std::string> expected = {"file=" + Quoted(c.file)};
    for (const std::string& line : PackerLines()) expected.push_back(line);
    for (const char* line :
         {"every_fact_holds=false", "program=null", "imports=null", "resources=null", "blocks=null"}) {
      expected.push_back(line);
    }
    expected.insert(expected.end(), c.signature.begin(), c.signature.end());
    expected.push_back("lesson_signature=null");
    for (std::size_t i = 0; i < c.facts.size(); ++i) {
      expected.push_back("faults." + std::to_string(i) + ".file=" + Quoted(c.file));
      expected.push_back("faults." + std::to_string(i) + ".fact=" + Quoted(c.facts[i]));
    }
    Write(io / "json", Text(run.out));
    EXPECT_EQ(JsonLines(io / "json"), expected);
  }
}

// Names as a file system holds them, bytes of any kind: JSON's escapes for
// quotes, backslashes and control characters, UTF-8 kept, and each byte that
// is not UTF-8 as the text \xNN. Right: each name as json.dumps writes what
// was read back.
TEST_F(Command, CheckJsonEscapesWhatItWrites) {
  const std::pair<std::string, std::string> names[] = {
      {"quote\"and\\backslash", "quote\\\"and\\\\backslash"},
      {"tab\tline\nfeed\x01\x1f", "tab\\tline\\nfeed\\u0001\\u001f"},
      {"delete\x7f", "delete\\u007f"},
      {"\xe8\xb7\xaf\xe5\xbe\x84", "\\u8def\\u5f84"},                       // UTF-8 for two Chinese characters
      {"\xf0\x9f\x98\x80", "\\ud83d\\ude00"},                               // four bytes of UTF-8
      {"gbk\xc2\xb7\xd6\xd0", "gbk\\u00b7\\\\xD6\\\\xD0"},                  // a GBK pair that is not UTF-8
      {"\xff\xfe", "\\\\xFF\\\\xFE"},                                       // never in UTF-8
      {"\xc0\x80", "\\\\xC0\\\\x80"},                                       // NUL in two bytes, not UTF-8's shortest
      {"\xed\xa0\x80", "\\\\xED\\\\xA0\\\\x80"},                            // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", "\\\\xF4\\\\x90\\\\x80\\\\x80"},                 // past U+10FFFF
      {"cut\xe8\xb7", "cut\\\\xE8\\\\xB7"},                                 // a sequence cut short
  };
  for (const auto& [name, json] : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    const Result run = LauncherPack({"--check", (work / name).string(), "--json"}, io);
    EXPECT_EQ(run.status, 1);
    Write(io / "json", Text(run.out));
    const std::vector<std::string> lines = JsonLines(io / "json");
    const std::string file = Quoted(work.string() + "/" + json);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "file=" + file), lines.end()) << testing::PrintToString(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "faults.0.file=" + file), lines.end());
  }
}

}  // namespace

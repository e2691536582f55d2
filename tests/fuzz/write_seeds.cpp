// Writes the fuzzer's first inputs into a folder: the good and bad files of
// the packer's unit tests (their fixtures, made in memory there, reused as
// they are), each given to the reader it was made for, and the build's sample
// documents and the headers of its sample lesson; with SIGNED_DIR, its
// launchers (signed by tests/pack/signed_launchers.sh) and their signatures.
// --unsigned writes the launcher and the lesson that script signs.
// usage: write_seeds DIR [SIGNED_DIR] | --unsigned DIR
#include <algorithm>
#include <cstdio>

#include "tests/fuzz/fuzz_input.h"
#include "tests/unit/pack_fixtures.h"

namespace {

constexpr std::size_t kLessonHead = 0x10000;  // the sample lesson is 15 MB: its headers are enough

class SeedFolder {
public:
  explicit SeedFolder(fs::path dir) : dir_(std::move(dir)) {}

  void Add(FuzzReader reader, const Bytes& bytes) { AddInput(FuzzInputOf(reader, bytes)); }
  void AddInput(const std::vector<std::uint8_t>& input) {
    Write(dir_ / ("seed-" + std::to_string(count_++)), input);
  }

private:
  fs::path dir_;
  std::size_t count_ = 0;
};

// What follows the certificate's header, to the end of the file.
std::span<const std::uint8_t> SignatureOf(std::span<const std::uint8_t> image) {
  const PeHeaders headers = ReadPeHeaders(image);
  if (headers.stage != PeReadStage::kWhole) return {};
  const DataDirectory table = ReadDataDirectory(image, headers, kCertificateDirectory);
  if (table.address == 0 || table.address > image.size() || image.size() - table.address < 8) return {};
  return image.subspan(table.address + 8);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--unsigned") {
    fs::create_directories(argv[2]);
    Write(fs::path(argv[2]) / "launcher.exe", kGoodLauncher);
    Write(fs::path(argv[2]) / "lesson.exe", kStubI386);
    return 0;
  }
  if (argc != 2 && argc != 3) {
    std::fputs("usage: write_seeds DIR [SIGNED_DIR] | --unsigned DIR\n", stderr);
    return 2;
  }
  const fs::path dir = argv[1];
  fs::remove_all(dir);
  fs::create_directories(dir);
  SeedFolder seeds(dir);

  const Bytes notice = ReadBytes(LAUNCHER_PACKED_NOTICE), notes = ReadBytes(LAUNCHER_PACKED_NOTES);
  Bytes lesson = ReadBytes(LAUNCHER_PACKED_IMAGE);
  lesson.resize(std::min(lesson.size(), kLessonHead));

  for (const BadFile& file : kBadFiles) {
    if (!file.bytes) continue;
    seeds.Add(file.role == BadFile::kDocument ? FuzzReader::kText : FuzzReader::kHeaders, *file.bytes);
  }
  for (const Bytes& program : {kGoodI386, kGoodAmd64, kTutorial, lesson}) seeds.Add(FuzzReader::kHeaders, program);
  for (const Bytes& text : {kNotice, kNotes, notice, notes}) seeds.Add(FuzzReader::kText, text);

  for (const BadLauncher& launcher : kBadLaunchers) {
    seeds.Add(FuzzReader::kCheck, launcher.bytes);
    seeds.Add(FuzzReader::kTables, launcher.bytes);
  }
  for (const Bytes& launcher : {kGoodLauncher, kStubI386}) {
    seeds.Add(FuzzReader::kCheck, launcher);
    seeds.Add(FuzzReader::kTables, launcher);
  }

  const BlockContents good = Blocks(kTutorial, kNotice, kNotes);
  for (const BadStub& stub : kBadStubs) seeds.AddInput(PackFuzzInput(stub.bytes, good));
  seeds.AddInput(PackFuzzInput(kStubI386, good));
  seeds.AddInput(PackFuzzInput(kGoodLauncher, good));
  seeds.AddInput(PackFuzzInput(LauncherImage({.lesson = std::nullopt, .checksum = 1}), good));
  seeds.AddInput(PackFuzzInput(kStubI386, {lesson, notice, notes}));
  seeds.AddInput(PackFuzzInput(kStubAmd64, Blocks(kGoodAmd64, kNotice, kNotes)));

  if (argc == 3) {
    for (const auto& entry : fs::directory_iterator(argv[2])) {
      if (entry.path().extension() != ".exe") continue;
      const Bytes signed_file = ReadBytes(entry.path());
      seeds.Add(FuzzReader::kCheck, signed_file);
      const auto signature = SignatureOf(signed_file);
      if (!signature.empty()) seeds.Add(FuzzReader::kSignature, Bytes(signature.begin(), signature.end()));
    }
  }
  return 0;
}

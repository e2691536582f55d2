// Writes the fuzzer's first inputs into a folder: the good and bad files of
// the packer's unit tests (their fixtures, made in memory there, reused as
// they are), each given to the reader it was made for, and the build's sample
// documents and the headers of its sample lesson.
// usage: write_seeds DIR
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_seeds DIR\n", stderr);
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
  return 0;
}

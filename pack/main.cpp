// launcher-pack: a launcher from a stub and a lesson's three files, or the
// facts of a launcher. See the usage below and the README's "For the site".
#include <array>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>

#include "pack/file_io.h"
#include "pack/launcher_facts.h"
#include "pack/pack_launcher.h"

namespace {

constexpr char kUsage[] =
    "usage: launcher-pack --stub STUB.exe --lesson LESSON.exe --notice tougao.txt --notes shuoming.txt"
    " --output OUT.exe\n"
    "       launcher-pack --check LAUNCHER.exe\n"
    "Exit status: 0 done, 1 a file is at fault (one line names it), 2 a wrong command line.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Refuse(const std::string& path, const Fault& fault) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), fault.text.c_str());
  return 1;
}

int Check(const std::string& path) {
  InputFile file;
  if (auto fault = file.Open(path)) return Refuse(path, *fault);
  const LauncherCheck check = CheckLauncher(file.bytes());
  for (const Fault& fault : check.faults) Refuse(path, fault);
  if (!check.faults.empty()) return 1;
  std::printf("%s: every fact holds\n", path.c_str());
  for (const std::string& fact : check.facts) std::printf("  %s\n", fact.c_str());
  return 0;
}

int Pack(const std::map<std::string, std::string>& paths) {
  static constexpr const char* inputs[] = {"--stub", "--lesson", "--notice", "--notes"};
  const std::string& output = paths.at("--output");
  std::array<InputFile, std::size(inputs)> files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = paths.at(inputs[i]);
    if (auto fault = files[i].Open(path)) return Refuse(path, *fault);
    if (SameFile(path, output)) {
      return Refuse(output, {std::string("is the ") + (inputs[i] + 2) + " input (" + path +
                             "); the output must be a file of its own"});
    }
  }
  Packed packed;
  if (auto fault = PackLauncher(files[0].bytes(), {files[1].bytes(), files[2].bytes(), files[3].bytes()}, packed)) {
    return Refuse(paths.at(inputs[static_cast<int>(fault->input)]), fault->fault);
  }
  if (auto fault = WriteWholeFile(output, packed.Pieces())) return Refuse(output, *fault);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> paths;
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    const bool known = option == "--stub" || option == "--lesson" || option == "--notice" || option == "--notes" ||
                       option == "--output" || option == "--check";
    if (!known || i + 1 == argc || !paths.emplace(option, argv[i + 1]).second) return Usage();
  }
  if (paths.size() == 1 && paths.contains("--check")) return Check(paths["--check"]);
  if (paths.size() == 5 && !paths.contains("--check")) return Pack(paths);
  return Usage();
}

// launcher-pack: a launcher from a stub and a lesson's three files, or the
// facts of a launcher. See the usage below and the README's "For the site".
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

int Refuse(const std::string& path, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.c_str());
  return 1;
}

int Check(const std::string& path) {
  const InputFile file(path);
  if (file.problem()) return Refuse(path, *file.problem());
  const LauncherCheck check = CheckLauncher(file.bytes());
  for (const std::string& problem : check.problems) Refuse(path, problem);
  if (!check.problems.empty()) return 1;
  std::printf("%s: every fact holds\n", path.c_str());
  for (const std::string& fact : check.facts) std::printf("  %s\n", fact.c_str());
  return 0;
}

int Pack(const std::map<std::string, std::string>& paths) {
  const char* const inputs[] = {"--stub", "--lesson", "--notice", "--notes"};
  const std::string& output = paths.at("--output");
  std::vector<std::unique_ptr<InputFile>> files;
  for (const char* input : inputs) {
    const std::string& path = paths.at(input);
    const InputFile& file = *files.emplace_back(std::make_unique<InputFile>(path));
    if (file.problem()) return Refuse(path, *file.problem());
    if (SameFile(path, output)) {
      return Refuse(output, std::string("is the ") + (input + 2) + " input (" + path + "); the output must be a file of its own");
    }
  }
  const Packed packed = PackLauncher(files[0]->bytes(), {files[1]->bytes(), files[2]->bytes(), files[3]->bytes()});
  if (packed.problem) return Refuse(paths.at(inputs[static_cast<int>(packed.problem->input)]), packed.problem->text);
  if (auto problem = WriteWholeFile(output, packed.pieces)) return Refuse(output, *problem);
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

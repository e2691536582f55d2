// launcher-pack: a launcher from a stub and a lesson's three files, or the
// facts of a launcher. See the usage below and the README's "For the site".
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pack/check_json.h"
#include "pack/check_text.h"
#include "pack/file_io.h"
#include "pack/launcher_facts.h"
#include "pack/pack_launcher.h"
#include "pack/stub_beside_packer.h"
#include "packer_version.h"

namespace {

constexpr char kUsage[] =
    "usage: launcher-pack --stub STUB.exe --lesson LESSON.exe --notice tougao.txt --notes shuoming.txt"
    " --output OUT.exe\n"
    "       launcher-pack --check LAUNCHER.exe [--json]\n"
    "       launcher-pack --help | --version\n"
    "Without --stub, the stub is launcher-stub.exe in launcher-pack's own folder.\n"
    "--json: the facts, or every fault, as one JSON object on standard output.\n"
    "Exit status: 0 done, 1 a file is at fault (one line names it), 2 a wrong command line.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

int Help() {
  std::fputs(kUsage, stdout);
  return 0;
}

std::string VersionLine() {
  return std::string("launcher-pack ") + kPackerRelease +
         (*kPackerCommit ? std::string(" (commit ") + kPackerCommit + ")" : std::string(" (no git commit)"));
}

int Version() {
  std::printf("%s\n", VersionLine().c_str());
  return 0;
}

int Refuse(const std::string& path, const Fault& fault) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), fault.text.c_str());
  return 1;
}

int Check(const std::string& path, bool json) {
  InputFile file;
  LauncherCheck check;
  if (auto fault = file.Open(path)) {
    check.faults.push_back(*fault);
  } else {
    check = CheckLauncher(file.bytes());
  }
  if (json) {
    std::fputs(CheckJson(path, check, {kPackerRelease, kPackerCommit}).c_str(), stdout);
    return check.faults.empty() ? 0 : 1;
  }
  for (const Fault& fault : check.faults) Refuse(path, fault);
  if (!check.faults.empty()) return 1;
  std::printf("%s: every fact holds\n", path.c_str());
  for (const std::string& fact : FactLines(check)) std::printf("  %s\n", fact.c_str());
  std::printf("checked by %s\n", VersionLine().c_str());
  return 0;
}

int Pack(std::map<std::string, std::string> paths) {
  static constexpr const char* inputs[] = {"--stub", "--lesson", "--notice", "--notes"};
  const bool stub_beside_packer = !paths.contains("--stub");
  if (stub_beside_packer) {
    if (auto fault = FindStubBesidePacker(paths["--stub"])) return Refuse("launcher-pack", *fault);
  }
  const std::string& output = paths.at("--output");
  std::array<InputFile, std::size(inputs)> files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = paths.at(inputs[i]);
    if (auto fault = files[i].Open(path)) {
      if (i == 0 && stub_beside_packer) {
        fault->text += std::string("; without --stub the stub is ") + kStubFileName + " in launcher-pack's own folder";
      }
      return Refuse(path, *fault);
    }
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
  if (stub_beside_packer) {
    std::printf("%s: packed with the stub beside launcher-pack, %s\n", output.c_str(), paths["--stub"].c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) return Help();
  if (args.size() == 1 && args[0] == "--version") return Version();
  // --json is a flag wherever it stands; every other option takes a path.
  const auto json = std::remove(args.begin(), args.end(), "--json");
  const std::ptrdiff_t json_flags = args.end() - json;
  args.erase(json, args.end());
  std::map<std::string, std::string> paths;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string& option = args[i];
    const bool known = option == "--stub" || option == "--lesson" || option == "--notice" || option == "--notes" ||
                       option == "--output" || option == "--check";
    if (!known || i + 1 == args.size() || !paths.emplace(option, args[i + 1]).second) return Usage();
  }
  if (json_flags > 1) return Usage();
  if (paths.size() == 1 && paths.contains("--check")) return Check(paths["--check"], json_flags == 1);
  if (json_flags == 1 || paths.contains("--check")) return Usage();
  if (paths.size() == 5 || (paths.size() == 4 && !paths.contains("--stub"))) return Pack(paths);
  return Usage();
}

#pragma once
// A HostServices that records each call as one line and answers as told.

#include <map>
#include <string>
#include <vector>

#include "host/host_services.h"

class RecordingHost final : public HostServices {
public:
  std::vector<std::string> calls;
  bool answer = false;  // what every operation reports
  std::map<std::string, bool> answer_of;  // but these operations, by name


  bool CreateFolder(const char* path) override { return Record("CreateFolder " + std::string(path)); }
  bool WriteBlockToFile(const char* path, PackagedBlock block) override {
    return Record("WriteBlockToFile " + std::string(path) + " " + Size(block));
  }
  bool FileHoldsBlock(const char* path, PackagedBlock block) override {
    return Record("FileHoldsBlock " + std::string(path) + " " + Size(block));
  }
  bool RunProgram(const char* path) override { return Record("RunProgram " + std::string(path)); }
  std::intptr_t ShellOpen(const char* file, const char* parameters) override {
    return Record("ShellOpen " + std::string(file) + " " + parameters) ? 42 : 2;
  }
  void OpenUrl(const char* url) override { Record("OpenUrl " + std::string(url)); }
  int ShowMessage(const char* text) override { return Record("ShowMessage " + std::string(text)), 0; }
  std::size_t TerminateProcessesByName(std::span<const char* const> names) override {
    std::string call = "TerminateProcessesByName";
    for (const char* name : names) call += " " + std::string(name);
    return Record(call) ? names.size() : 0;
  }
  bool WaitForTerminatedProcesses(std::uint32_t timeout_ms) override {
    return Record("WaitForTerminatedProcesses " + std::to_string(timeout_ms));
  }
  bool RemoveFolderTree(const char* path) override { return Record("RemoveFolderTree " + std::string(path)); }

private:
  static std::string Size(PackagedBlock block) { return block ? std::to_string(block->size()) : "none"; }
  bool Record(std::string call) {
    const auto named = answer_of.find(call.substr(0, call.find(' ')));
    calls.push_back(std::move(call));
    return named != answer_of.end() ? named->second : answer;
  }
};

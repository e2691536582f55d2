#pragma once
// The operations the launcher's handlers need from the operating system. Every
// text is a NUL-terminated GBK string. Failures are silent: a handler may leave
// out its next step after one, and nothing reports it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// A block of bytes the launcher carries, as it found it in itself: none when
// it is not there whole (its stored length runs past what holds it).
using PackagedBlock = std::optional<std::span<const std::uint8_t>>;

class HostServices {
public:
  virtual bool CreateFolder(const char* path) = 0;
  // A block that is none is not written: no file is created or replaced.
  virtual bool WriteBlockToFile(const char* path, PackagedBlock block) = 0;
  // Whether the file holds exactly the block: its length and every byte.
  virtual bool FileHoldsBlock(const char* path, PackagedBlock block) = 0;
  virtual bool RunProgram(const char* path) = 0;
  // A file named without a folder is the one in the system folder.
  virtual std::intptr_t ShellOpen(const char* file, const char* parameters) = 0;
  virtual void OpenUrl(const char* url) = 0;
  virtual int ShowMessage(const char* text) = 0;
  // For each name, ends the earliest process this launcher started that still
  // runs under that name and was not ended before, all from one look at the
  // running processes; returns how many it ended.
  virtual std::size_t TerminateProcessesByName(std::span<const char* const> executable_names) = 0;
  // Waits, at most this long in all, for the processes ended so far to exit;
  // true when none is left.
  virtual bool WaitForTerminatedProcesses(std::uint32_t timeout_ms) = 0;
  virtual bool RemoveFolderTree(const char* path) = 0;

protected:
  ~HostServices() = default;
};

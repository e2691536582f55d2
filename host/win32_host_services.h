#pragma once
// The host operations on the Windows API; the only place the handlers' work
// touches the system.

#include <windows.h>

#include <cstddef>
#include <memory>

#include "host/host_services.h"

// Whether Windows redirects this process's writes under protected folders to
// the user's VirtualStore (user account control's file virtualization).
bool ProcessIsVirtualized();

class Win32HostServices final : public HostServices {
public:
  // The tests stand in for the token's answer: Wine never virtualizes.
  explicit Win32HostServices(bool (*is_virtualized)() = ProcessIsVirtualized) : is_virtualized_(is_virtualized) {}

  bool CreateFolder(const char* path) override;
  bool WriteBlockToFile(const char* path, PackagedBlock block) override;
  bool FileHoldsBlock(const char* path, PackagedBlock block) override;
  bool RunProgram(const char* path) override;
  // A parameter string that names a file this process wrote into its
  // VirtualStore is passed as the path where that file really is.
  std::intptr_t ShellOpen(const char* file, const char* parameters) override;
  void OpenUrl(const char* url) override;
  int ShowMessage(const char* text) override;
  std::size_t TerminateProcessesByName(std::span<const char* const> executable_names) override;
  bool WaitForTerminatedProcesses(std::uint32_t timeout_ms) override;
  bool RemoveFolderTree(const char* path) override;

private:
  // A process this launcher started, known by id and creation time so that a
  // later process that reuses the id is never taken for it.
  struct StartedProcess {
    DWORD id;
    FILETIME created;
    bool exit_awaited;  // told to terminate: WaitForTerminatedProcesses waits for its exit
  };
  void Remember(HANDLE process);
  // Ends the earliest started process not yet told to end that still runs
  // under this name.
  bool TerminateFirstStarted(const char* executable_name);

  bool (*is_virtualized_)();
  // Every process started, in the order they were started; a click starts
  // one, so the array doubles whenever it is full.
  // Not a std::vector: the launcher links no libstdc++ run time, which its growth needs.
  std::unique_ptr<StartedProcess[]> started_;
  std::size_t started_count_ = 0;
  std::size_t started_capacity_ = 0;
};

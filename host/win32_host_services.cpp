#include "host/win32_host_services.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <optional>

#include "base/file_name.h"
#include "base/gbk_text.h"
#include "base/path_join.h"
#include "base/win32_owners.h"
#include "host/virtual_store.h"

namespace {

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

std::optional<FILETIME> CreationTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
  return created;
}

// The process started as `id` at `created`, opened with `access`; none when it
// is gone, its id maybe given to another process since.
OwnedHandle OpenStarted(DWORD id, const FILETIME& created, DWORD access) {
  OwnedHandle process(OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  const auto time = process ? CreationTime(process.get()) : std::nullopt;
  if (!time || !SameTime(*time, created)) return {};
  return process;
}

// Whether the process runs an executable of this name: case is ignored and
// double-byte characters compare whole (the ANSI code page's rules).
bool RunsAs(HANDLE process, const char* executable_name) {
  char image[kMaxPath];
  DWORD length = sizeof image;
  return QueryFullProcessImageNameA(process, 0, image, &length) &&
         lstrcmpiA(FileNameOf(image), executable_name) == 0;
}

bool IsBareDrive(const char* path) {
  const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  return letter && path[1] == ':' && (path[2] == '\0' || (path[2] == '\\' && path[3] == '\0'));
}

bool IsLink(DWORD attributes) { return attributes & FILE_ATTRIBUTE_REPARSE_POINT; }

// Deleting entries as they are listed is safe: the search keeps its place, and
// an entry gone is not listed again while the others still are.
void EmptyFolder(const char* folder) {
  char pattern[kMaxPath];
  WIN32_FIND_DATAA found;
  if (!JoinPath({folder, "\\*.*"}, pattern)) return;
  const OwnedFind search(FindFirstFileA(pattern, &found));
  if (!search) return;
  do {
    char path[kMaxPath];
    if (found.cFileName[0] == '.' || !JoinPath({folder, "\\", found.cFileName}, path)) continue;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DeleteFileA(path);
      continue;
    }
    // A junction or symbolic link is removed as itself; what it points at is
    // somebody else's and is never entered.
    if (!IsLink(found.dwFileAttributes)) EmptyFolder(path);
    RemoveDirectoryA(path);
  } while (FindNextFileA(search.get(), &found));
}

// Empty when the shell cannot say. Wide: the folder holds the user's name,
// which in the ANSI code page may come back as question marks.
void LocalAppDataFolder(wchar_t (&folder)[MAX_PATH]) {
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) folder[0] = L'\0';
}

bool IsFile(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A program named without a folder, as the system folder's: the shell would
// look in the current directory first ("Application Registration",
// learn.microsoft.com), and that is the folder the launcher was downloaded to.
// A 32-bit process on 64-bit Windows gets its own system folder, which has its
// own notepad.exe. False when the path does not fit.
bool SystemProgramPath(const wchar_t* program, std::span<wchar_t, kMaxPath> path) {
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  return length > 0 && length < MAX_PATH && JoinPath({system, L"\\", program}, path);
}

}  // namespace

bool ProcessIsVirtualized() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  const OwnedHandle owned_token(token);
  DWORD enabled = 0, size = 0;
  return GetTokenInformation(owned_token.get(), TokenVirtualizationEnabled, &enabled, sizeof enabled, &size) &&
         enabled != 0;
}

bool Win32HostServices::CreateFolder(const char* path) {
  return CreateDirectoryA(path, nullptr) != 0;
}

bool Win32HostServices::WriteBlockToFile(const char* path, PackagedBlock block) {
  if (!path || path[0] == '\0' || !block) return false;
  OwnedFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;  // an existing file keeps its contents
  DWORD written = 0;
  const DWORD size = static_cast<DWORD>(block->size());
  bool ok = size == 0 || (WriteFile(file.get(), block->data(), size, &written, nullptr) && written == size);
  ok = file.Close() && ok;
  // A truncated file would be started or opened by the next step: remove it.
  if (!ok) DeleteFileA(path);
  return ok;
}

bool Win32HostServices::FileHoldsBlock(const char* path, PackagedBlock block) {
  if (!path || path[0] == '\0' || !block) return false;
  // Shared for reading only, so nothing rewrites the file while it is compared.
  const OwnedFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file || !GetFileSizeEx(file.get(), &size) || static_cast<ULONGLONG>(size.QuadPart) != block->size()) return false;
  if (block->empty()) return true;  // an empty file cannot be mapped
  const OwnedHandle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  const OwnedView view(mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0) : nullptr);
  return view && std::memcmp(view.get(), block->data(), block->size()) == 0;
}

bool Win32HostServices::RunProgram(const char* path) {
  // The path is the application name, and the command line quotes it, so an
  // unquoted "C:\Program Files\..." can never start "C:\Program.exe".
  char command_line[MAX_PATH + 2];
  if (lstrlenA(path) >= MAX_PATH) return false;  // no program has a longer path
  wsprintfA(command_line, "\"%s\"", path);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(path, command_line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info))
    return false;
  const OwnedHandle process(info.hProcess), thread(info.hThread);
  Remember(process.get());
  WaitForInputIdle(process.get(), 1000);
  return true;
}

std::intptr_t Win32HostServices::ShellOpen(const char* file, const char* parameters) {
  // The parameters are a document's path, GBK like the file's name.
  const WideText<kMaxPath> wide_file(file), wide_parameters(parameters);
  if (!wide_file || !wide_parameters) return 0;
  // Notepad has a manifest, so Windows never virtualizes it: it looks for the
  // document at the path we wrote, not where our write was redirected.
  wchar_t local_app_data[MAX_PATH] = L"";
  const bool virtualized = is_virtualized_();
  if (virtualized) LocalAppDataFolder(local_app_data);
  wchar_t store[kMaxPath];
  const wchar_t* parameters_seen =
      PathAsOtherProgramsSeeIt(wide_parameters.get(), virtualized, local_app_data, IsFile, store);
  wchar_t system_program[kMaxPath];
  const bool bare = !std::wcschr(wide_file.get(), L'\\');
  if (bare && !SystemProgramPath(wide_file.get(), system_program)) return SE_ERR_FNF;
  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof execute;
  // The process handle lets TerminateProcessesByName know this process as ours;
  // no error box of the shell's own, as with ShellExecute.
  execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  execute.lpFile = bare ? system_program : wide_file.get();
  execute.lpParameters = parameters_seen;
  execute.lpDirectory = L"";
  execute.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&execute);
  if (execute.hProcess) {
    const OwnedHandle process(execute.hProcess);
    Remember(process.get());
  }
  return reinterpret_cast<std::intptr_t>(execute.hInstApp);
}

void Win32HostServices::OpenUrl(const char* url) {
  // ShellExecute's error boxes belong over the browser window of that caption when one is open.
  const HWND owner = FindWindowExA(nullptr, nullptr, nullptr, "Microsoft Internet Explorer");
  ShellExecuteA(owner, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

int Win32HostServices::ShowMessage(const char* text) {
  const WideText wide_text(text);
  if (!wide_text) return 0;
  switch (MessageBoxW(nullptr, wide_text.get(), WideText("信息：").get(), MB_OK | MB_TASKMODAL)) {
    case IDCANCEL: return 1;
    case IDABORT: return 2;
    case IDRETRY: return 3;
    case IDIGNORE: return 4;
    case IDYES: return 5;
    case IDNO: return 6;
    default: return 0;
  }
}

void Win32HostServices::Remember(HANDLE process) {
  const auto created = CreationTime(process);
  if (!created) return;
  if (started_count_ == started_capacity_) {
    started_capacity_ = std::max<std::size_t>(8, 2 * started_capacity_);
    std::unique_ptr<StartedProcess[]> larger(new StartedProcess[started_capacity_]);
    std::copy_n(started_.get(), started_count_, larger.get());
    started_ = std::move(larger);
  }
  started_[started_count_++] = {GetProcessId(process), *created, false};
}

// Each started process is asked directly: a snapshot of every process in the
// system costs more than the few the launcher started.
std::size_t Win32HostServices::TerminateProcessesByName(std::span<const char* const> executable_names) {
  std::size_t ended = 0;
  for (const char* name : executable_names)
    if (name && name[0] != '\0' && TerminateFirstStarted(name)) ++ended;
  return ended;
}

bool Win32HostServices::TerminateFirstStarted(const char* executable_name) {
  for (StartedProcess& started : std::span(started_.get(), started_count_)) {
    if (started.exit_awaited) continue;
    const OwnedHandle process = OpenStarted(started.id, started.created, PROCESS_TERMINATE | SYNCHRONIZE);
    if (!process) continue;
    if (WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) continue;  // exited, held open elsewhere
    if (!RunsAs(process.get(), executable_name)) continue;
    if (!TerminateProcess(process.get(), 0)) return false;
    started.exit_awaited = true;
    return true;
  }
  return false;
}

bool Win32HostServices::WaitForTerminatedProcesses(std::uint32_t timeout_ms) {
  const DWORD start = GetTickCount();
  bool all_gone = true;
  for (StartedProcess& started : std::span(started_.get(), started_count_)) {
    if (!started.exit_awaited) continue;
    started.exit_awaited = false;
    const OwnedHandle process = OpenStarted(started.id, started.created, SYNCHRONIZE);
    if (!process) continue;
    const DWORD spent = GetTickCount() - start;
    const DWORD left = spent < timeout_ms ? timeout_ms - spent : 0;
    all_gone = WaitForSingleObject(process.get(), left) == WAIT_OBJECT_0 && all_gone;
  }
  return all_gone;
}

bool Win32HostServices::RemoveFolderTree(const char* path) {
  while (*path == ' ') ++path;
  if (*path == '\0' || IsBareDrive(path)) return false;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && !IsLink(attributes)) EmptyFolder(path);
  return RemoveDirectoryA(path) != 0;
}

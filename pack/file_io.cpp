#include "pack/file_io.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include "base/win32_owners.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/owned.h"
#endif

namespace {

// The named partial file an interruption removes before the packer ends, while
// there is one. A fixed buffer and a flag: a signal handler (or, on Windows, the
// console control handler's thread) reads them.
char g_partial_path[4096];
volatile std::sig_atomic_t g_partial_named = 0;

void InstallInterruptionHandlers();

// While it lives, an interruption (Ctrl+C, a termination request, a closed
// terminal or console) removes the partial file `path` before the packer ends.
class PartialFileName {
public:
  // The caller has checked that `path` fits the buffer.
  explicit PartialFileName(const std::string& path) {
    InstallInterruptionHandlers();
    std::memcpy(g_partial_path, path.c_str(), path.size() + 1);
    g_partial_named = 1;
  }
  PartialFileName(const PartialFileName&) = delete;
  PartialFileName& operator=(const PartialFileName&) = delete;
  ~PartialFileName() { g_partial_named = 0; }
};

bool FitsPartialPath(const std::string& path) { return path.size() < sizeof g_partial_path; }

Fault NotAFile(const std::string& kind) { return {"is " + kind + ", not a file"}; }
Fault OutputNotAFile(const std::string& kind) { return {"cannot be written: it is " + kind + ", not a file"}; }

Fault ReadFault(bool missing, const std::string& reason) {
  return {missing ? "does not exist" : "cannot be read (" + reason + ")"};
}

Fault ChangedWhileRead(std::uint64_t size, std::uint64_t read) {
  return {"changed while it was read: it had " + std::to_string(size) + " bytes when opened, then " +
          (read > size ? "more" : std::to_string(read))};
}

// The bytes of a file of `size` bytes, or nothing when they do not fit in memory.
std::unique_ptr<std::uint8_t[]> BufferFor(std::uint64_t size) {
  if (size > SIZE_MAX) return nullptr;
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[std::max<std::uint64_t>(size, 1)]);
}

Fault TooLargeForMemory(std::uint64_t size) {
  return {"cannot be read: its " + std::to_string(size) + " bytes do not fit in memory"};
}

// Reads a file said to hold `size` bytes into `data` (left as it was on a
// fault) through `read_some(into, want, done)`, which sets the count read (0
// at the end) or gives a fault. One byte more is asked for at the end, to see
// a file that grew.
template <typename ReadSome>
std::optional<Fault> ReadWhole(std::uint64_t size, ReadSome read_some, std::unique_ptr<std::uint8_t[]>& data) {
  std::unique_ptr<std::uint8_t[]> buffer = BufferFor(size);
  if (!buffer) return TooLargeForMemory(size);
  std::uint64_t got = 0;
  std::uint8_t probe;
  for (;;) {
    std::uint8_t* into = got < size ? buffer.get() + got : &probe;
    const std::size_t want = got < size ? static_cast<std::size_t>(std::min<std::uint64_t>(size - got, 1u << 30)) : 1;
    std::size_t done = 0;
    if (auto fault = read_some(into, want, done)) return fault;
    if (done == 0) break;
    got += done;
    if (got > size) break;
  }
  if (got != size) return ChangedWhileRead(size, got);
  data = std::move(buffer);
  return std::nullopt;
}

#if defined(_WIN32)

std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_DISK_FULL: return "No space left on device";
    case ERROR_SHARING_VIOLATION: return "another program has it open for writing";
    default: return "Windows error " + std::to_string(error);
  }
}

OwnedFile OpenToRead(const std::string& path, DWORD share) {
  return OwnedFile(
      CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// What an open handle is when it is not a file, or nothing when it is one.
std::optional<std::string> NonFileKind(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_CHAR: return "a character device";
    case FILE_TYPE_PIPE: return "a pipe";
    default: return "not a disk file";
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return "a directory";
  }
  return std::nullopt;
}

BOOL WINAPI RemovePartialAndEnd(DWORD) {
  // The file was opened shared for deleting: it goes when the packer's handle closes.
  if (g_partial_named) DeleteFileA(g_partial_path);
  return FALSE;  // on to the next handler, at last the system's, which ends the packer
}

void InstallInterruptionHandlers() {
  static const bool installed = SetConsoleCtrlHandler(RemovePartialAndEnd, TRUE);
  (void)installed;
}

std::optional<Fault> OutputFault(const std::string& path) {
  // Opened for no access at all, only to ask what is there.
  const OwnedFile existing(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!existing) return std::nullopt;  // nothing there yet, or nothing to ask: the write says why
  if (auto kind = NonFileKind(existing.get())) return OutputNotAFile(*kind);
  return std::nullopt;
}

#else

std::string ErrorText(int error) { return std::strerror(error); }

// A file descriptor; close reports failure as -1, where Owned's releases report it as zero.
bool CloseDescriptor(int descriptor) { return close(descriptor) == 0; }
constexpr int NoDescriptor() { return -1; }
using OwnedFile = Owned<int, CloseDescriptor, NoDescriptor>;

std::optional<std::string> NonFileKind(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

void RemovePartialAndEnd(int signal_number) {
  if (g_partial_named) unlink(g_partial_path);
  raise(signal_number);  // SA_RESETHAND: the default action, which ends the packer
}

void InstallInterruptionHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action = {};
    sigaction(signal_number, nullptr, &action);
    if (action.sa_handler == SIG_IGN) continue;  // nohup and background jobs keep it ignored
    action.sa_handler = RemovePartialAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

std::optional<Fault> OutputFault(const std::string& path) {
  // Followed: a link is replaced, but never when it leads to something that is no file.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;  // nothing there yet, or the write says why
  if (auto kind = NonFileKind(info.st_mode)) return OutputNotAFile(*kind);
  return std::nullopt;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int WritePieces(int out, const std::vector<std::span<const std::uint8_t>>& pieces) {
  for (auto piece : pieces) {
    while (!piece.empty()) {
      const ssize_t put = write(out, piece.data(), piece.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put < 0 ? errno : EIO;
      piece = piece.subspan(static_cast<std::size_t>(put));
    }
  }
  return 0;
}

#endif

}  // namespace

#if defined(_WIN32)

std::optional<Fault> InputFile::Open(const std::string& path) {
  // Shared for reading only: while it is read nothing else can write to it or cut it.
  const OwnedFile in = OpenToRead(path, FILE_SHARE_READ);
  if (!in) {
    const DWORD error = GetLastError();
    return ReadFault(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND, ErrorText(error));
  }
  if (auto kind = NonFileKind(in.get())) return NotAFile(*kind);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(in.get(), &size)) return ReadFault(false, ErrorText(GetLastError()));
  const auto read_some = [&](std::uint8_t* into, std::size_t want, std::size_t& done) -> std::optional<Fault> {
    DWORD read = 0;
    if (!ReadFile(in.get(), into, static_cast<DWORD>(want), &read, nullptr)) {
      return ReadFault(false, ErrorText(GetLastError()));
    }
    done = read;
    return std::nullopt;
  };
  if (auto fault = ReadWhole(static_cast<std::uint64_t>(size.QuadPart), read_some, data_)) return fault;
  size_ = static_cast<std::size_t>(size.QuadPart);
  return std::nullopt;
}

bool SameFile(const std::string& a, const std::string& b) {
  constexpr DWORD kAnyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const OwnedFile first = OpenToRead(a, kAnyShare);
  const OwnedFile second = OpenToRead(b, kAnyShare);
  BY_HANDLE_FILE_INFORMATION x, y;
  return first && second && GetFileInformationByHandle(first.get(), &x) &&
         GetFileInformationByHandle(second.get(), &y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

std::optional<Fault> WriteWholeFile(const std::string& path,
                                    const std::vector<std::span<const std::uint8_t>>& pieces) {
  if (auto fault = OutputFault(path)) return fault;
  const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + ".partial";
  if (!FitsPartialPath(temporary)) return Fault{"cannot be written (its name is too long)"};
  // Shared for deleting, so that an interruption can remove it while it is open.
  OwnedFile out(CreateFileA(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return Fault{"cannot be written in its folder (" + ErrorText(GetLastError()) + ")"};
  const PartialFileName partial(temporary);
  bool written = true;
  for (const auto& piece : pieces) {
    DWORD done = 0;
    written = written && WriteFile(out.get(), piece.data(), static_cast<DWORD>(piece.size()), &done, nullptr) &&
              done == piece.size();
  }
  // On the disk before it takes the output's name, so a power cut cannot leave an empty launcher.
  written = written && FlushFileBuffers(out.get());
  // Closed before the rename or the delete; a failed close is a failed write.
  written = out.Close() && written;
  std::optional<Fault> fault;
  if (written) fault = OutputFault(path);  // asked again: something may have taken its place meanwhile
  if (written && !fault &&
      MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::nullopt;
  }
  const DWORD error = GetLastError();
  DeleteFileA(temporary.c_str());
  return fault ? fault : Fault{"cannot be written (" + ErrorText(error) + ")"};
}

#else

std::optional<Fault> InputFile::Open(const std::string& path) {
  // Asked before it is opened: opening a device can act on it, and opening a
  // FIFO waits for a writer.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return ReadFault(errno == ENOENT, ErrorText(errno));
  if (auto kind = NonFileKind(info.st_mode)) return NotAFile(*kind);
  // O_NONBLOCK: should a FIFO take its place meanwhile, the open still returns.
  const OwnedFile in(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!in || fstat(in.get(), &info) != 0) return ReadFault(errno == ENOENT, ErrorText(errno));
  if (auto kind = NonFileKind(info.st_mode)) return NotAFile(*kind);
  const auto read_some = [&](std::uint8_t* into, std::size_t want, std::size_t& done) -> std::optional<Fault> {
    ssize_t read_now;
    do read_now = read(in.get(), into, want);
    while (read_now < 0 && errno == EINTR);
    if (read_now < 0) return ReadFault(false, ErrorText(errno));
    done = static_cast<std::size_t>(read_now);
    return std::nullopt;
  };
  if (auto fault = ReadWhole(static_cast<std::uint64_t>(info.st_size), read_some, data_)) return fault;
  size_ = static_cast<std::size_t>(info.st_size);
  return std::nullopt;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::optional<Fault> WriteWholeFile(const std::string& path,
                                    const std::vector<std::span<const std::uint8_t>>& pieces) {
  if (auto fault = OutputFault(path)) return fault;
  const std::string temporary = path + "." + std::to_string(getpid()) + ".partial";
  if (!FitsPartialPath(temporary)) return Fault{"cannot be written (its name is too long)"};
  // Written unnamed (open(2), O_TMPFILE) and named only once whole, so that
  // even SIGKILL leaves nothing; an executable, as a linker would make it,
  // with the umask applied.
  OwnedFile out(open(FolderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0777));
  std::optional<PartialFileName> partial;
  if (!out) {
    // A file system without unnamed files: a named one, removed on an interruption.
    if (errno != EOPNOTSUPP && errno != EISDIR) return Fault{"cannot be written in its folder (" + ErrorText(errno) + ")"};
    out.reset(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777));
    if (!out) return Fault{"cannot be written in its folder (" + ErrorText(errno) + ")"};
    partial.emplace(temporary);
  }
  int error = WritePieces(out.get(), pieces);
  // On the disk before it takes the output's name, so a power cut cannot leave an empty launcher.
  if (error == 0 && fsync(out.get()) != 0) error = errno;
  if (error == 0 && !partial) {
    // Named beside the output (linkat cannot replace a file), then renamed over it.
    const std::string unnamed = "/proc/self/fd/" + std::to_string(out.get());
    if (linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0) error = errno;
    else partial.emplace(temporary);
  }
  if (error == 0 && !out.Close()) error = errno;
  std::optional<Fault> fault;
  if (error == 0) fault = OutputFault(path);  // asked again: something may have taken its place meanwhile
  if (error == 0 && !fault && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0 && !fault) {
    // The rename itself on the disk too. Best effort: the launcher is in place.
    const OwnedFile folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) fsync(folder.get());
    return std::nullopt;
  }
  out.reset();
  if (partial) unlink(temporary.c_str());
  return fault ? fault : Fault{"cannot be written (" + ErrorText(error) + ")"};
}

#endif

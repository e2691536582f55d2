#include "pack/file_io.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include "base/win32_owners.h"
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "base/owned.h"
#endif

namespace {

#if defined(_WIN32)

std::string ErrorText(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_DISK_FULL: return "No space left on device";
    default: return "Windows error " + std::to_string(error);
  }
}

OwnedFile OpenToRead(const std::string& path) {
  return OwnedFile(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

#else

std::string ErrorText(int error) { return std::strerror(error); }

// A file descriptor; close reports failure as -1, where Owned's releases report it as zero.
bool CloseDescriptor(int descriptor) { return close(descriptor) == 0; }
constexpr int NoDescriptor() { return -1; }
using OwnedFile = Owned<int, CloseDescriptor, NoDescriptor>;

#endif

Fault ReadFault(bool missing, const std::string& reason) {
  return {missing ? "does not exist" : "cannot be read (" + reason + ")"};
}

}  // namespace

#if defined(_WIN32)

std::optional<Fault> InputFile::Open(const std::string& path) {
  const OwnedFile in = OpenToRead(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (!in || !GetFileInformationByHandle(in.get(), &info)) {
    const DWORD error = GetLastError();
    return ReadFault(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND, ErrorText(error));
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Fault{"is a directory, not a file"};
  if (info.nFileSizeHigh != 0) return Fault{"is too large (4 GiB or more)"};
  if (info.nFileSizeLow == 0) return std::nullopt;  // an empty file cannot be mapped, and has no bytes to map
  const OwnedHandle mapping(CreateFileMappingA(in.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  const void* view = mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0) : nullptr;
  if (!view) return Fault{"cannot be read (" + ErrorText(GetLastError()) + ")"};
  bytes_ = {static_cast<const std::uint8_t*>(view), info.nFileSizeLow};
  return std::nullopt;
}

InputFile::~InputFile() {
  if (!bytes_.empty()) UnmapViewOfFile(bytes_.data());
}

bool SameFile(const std::string& a, const std::string& b) {
  const OwnedFile first = OpenToRead(a);
  const OwnedFile second = OpenToRead(b);
  BY_HANDLE_FILE_INFORMATION x, y;
  return first && second && GetFileInformationByHandle(first.get(), &x) &&
         GetFileInformationByHandle(second.get(), &y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

std::optional<Fault> WriteWholeFile(const std::string& path,
                                    const std::vector<std::span<const std::uint8_t>>& pieces) {
  const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + ".partial";
  OwnedFile out(
      CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return Fault{"cannot be written in its folder (" + ErrorText(GetLastError()) + ")"};
  bool written = true;
  for (const auto& piece : pieces) {
    DWORD done = 0;
    written = written && WriteFile(out.get(), piece.data(), static_cast<DWORD>(piece.size()), &done, nullptr) &&
              done == piece.size();
  }
  // Closed before the rename or the delete; a failed close is a failed write.
  written = out.Close() && written;
  if (written && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return std::nullopt;
  const DWORD error = GetLastError();
  DeleteFileA(temporary.c_str());
  return Fault{"cannot be written (" + ErrorText(error) + ")"};
}

#else

std::optional<Fault> InputFile::Open(const std::string& path) {
  const OwnedFile in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (!in || fstat(in.get(), &info) != 0) return ReadFault(errno == ENOENT, ErrorText(errno));
  if (S_ISDIR(info.st_mode)) return Fault{"is a directory, not a file"};
  if (info.st_size == 0) return std::nullopt;  // an empty file cannot be mapped, and has no bytes to map
  void* view = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, in.get(), 0);
  if (view == MAP_FAILED) return Fault{"cannot be read (" + ErrorText(errno) + ")"};
  bytes_ = {static_cast<const std::uint8_t*>(view), static_cast<std::size_t>(info.st_size)};
  return std::nullopt;
}

InputFile::~InputFile() {
  if (!bytes_.empty()) munmap(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::optional<Fault> WriteWholeFile(const std::string& path,
                                    const std::vector<std::span<const std::uint8_t>>& pieces) {
  const std::string temporary = path + "." + std::to_string(getpid()) + ".partial";
  // An executable, as a linker would make it; the umask applies.
  OwnedFile out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777));
  if (!out) return Fault{"cannot be written in its folder (" + ErrorText(errno) + ")"};
  int error = 0;
  for (auto piece : pieces) {
    while (!piece.empty() && error == 0) {
      const ssize_t put = write(out.get(), piece.data(), piece.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) error = put < 0 ? errno : EIO;
      else piece = piece.subspan(static_cast<std::size_t>(put));
    }
  }
  if (error == 0 && !out.Close()) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return std::nullopt;
  out.reset();
  unlink(temporary.c_str());
  return Fault{"cannot be written (" + ErrorText(error) + ")"};
}

#endif

#include "pack/file_io.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

class OwnedFile {
public:
  explicit OwnedFile(HANDLE handle) : handle_(handle) {}
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile() { Close(); }
  bool Close() {
    const bool closed = handle_ == INVALID_HANDLE_VALUE || CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
  HANDLE handle_;
};

OwnedFile OpenToRead(const std::string& path) {
  return OwnedFile(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

#else

std::string ErrorText(int error) { return std::strerror(error); }

class OwnedFile {
public:
  explicit OwnedFile(int fd) : fd_(fd) {}
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  ~OwnedFile() { Close(); }
  bool Close() {
    const bool closed = fd_ < 0 || close(fd_) == 0;
    fd_ = -1;
    return closed;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

private:
  int fd_;
};

#endif

std::string ReadProblem(bool missing, const std::string& reason) {
  return missing ? "does not exist" : "cannot be read (" + reason + ")";
}

}  // namespace

#if defined(_WIN32)

FileBytes ReadWholeFile(const std::string& path) {
  FileBytes file;
  const OwnedFile in = OpenToRead(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (!in || !GetFileInformationByHandle(in.get(), &info)) {
    const DWORD error = GetLastError();
    file.problem = ReadProblem(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND, ErrorText(error));
    return file;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return file.problem = "is a directory, not a file", file;
  if (info.nFileSizeHigh != 0) return file.problem = "is too large (4 GiB or more)", file;
  file.bytes.resize(info.nFileSizeLow);
  DWORD done = 0;
  if (!ReadFile(in.get(), file.bytes.data(), info.nFileSizeLow, &done, nullptr) || done != info.nFileSizeLow) {
    file.problem = "cannot be read (" + ErrorText(GetLastError()) + ")";
  }
  return file;
}

bool SameFile(const std::string& a, const std::string& b) {
  const OwnedFile first = OpenToRead(a);
  const OwnedFile second = OpenToRead(b);
  BY_HANDLE_FILE_INFORMATION x, y;
  return first && second && GetFileInformationByHandle(first.get(), &x) &&
         GetFileInformationByHandle(second.get(), &y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
         x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

std::optional<std::string> WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + ".partial";
  OwnedFile out(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out) return "cannot be written in its folder (" + ErrorText(GetLastError()) + ")";
  DWORD done = 0;
  const bool written = WriteFile(out.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
                       done == bytes.size();
  DWORD error = GetLastError();
  if (written && out.Close() && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return std::nullopt;
  }
  if (written) error = GetLastError();
  out.Close();
  DeleteFileA(temporary.c_str());
  return "cannot be written (" + ErrorText(error) + ")";
}

#else

FileBytes ReadWholeFile(const std::string& path) {
  FileBytes file;
  const OwnedFile in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  if (!in || fstat(in.get(), &info) != 0) return file.problem = ReadProblem(errno == ENOENT, ErrorText(errno)), file;
  if (S_ISDIR(info.st_mode)) return file.problem = "is a directory, not a file", file;
  file.bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < file.bytes.size()) {
    const ssize_t got = read(in.get(), file.bytes.data() + done, file.bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return file.problem = "cannot be read (" + ErrorText(got < 0 ? errno : EIO) + ")", file;
    done += static_cast<std::size_t>(got);
  }
  return file;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::optional<std::string> WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const std::string temporary = path + "." + std::to_string(getpid()) + ".partial";
  // An executable, as a linker would make it; the umask applies.
  OwnedFile out(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0777));
  if (!out) return "cannot be written in its folder (" + ErrorText(errno) + ")";
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t put = write(out.get(), bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) error = put < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(put);
  }
  if (error == 0 && !out.Close()) error = errno;
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error == 0) return std::nullopt;
  out.Close();
  unlink(temporary.c_str());
  return "cannot be written (" + ErrorText(error) + ")";
}

#endif

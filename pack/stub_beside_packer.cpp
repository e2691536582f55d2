#include "pack/stub_beside_packer.h"

#include <cerrno>
#include <cstring>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The running program's own path, read into a buffer that grows until the
// whole path fits: both calls truncate silently to the buffer they are given.
std::optional<Fault> PackerPath(std::string& path) {
  for (std::vector<char> buffer(260); buffer.size() <= 1 << 16; buffer.resize(2 * buffer.size())) {
#if defined(_WIN32)
    const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return Fault{"its own path cannot be read (Windows error " + std::to_string(GetLastError()) + ")"};
#else
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return Fault{std::string("its own path cannot be read (") + std::strerror(errno) + ")"};
#endif
    if (static_cast<std::size_t>(length) < buffer.size()) {
      path.assign(buffer.data(), length);
      return std::nullopt;
    }
  }
  return Fault{"its own path is longer than 64 KiB"};
}

}  // namespace

std::optional<Fault> FindStubBesidePacker(std::string& stub_path) {
  std::string packer;
  if (auto fault = PackerPath(packer)) return fault;
#if defined(_WIN32)
  const std::size_t folder_end = packer.find_last_of("\\/");
#else
  const std::size_t folder_end = packer.rfind('/');
#endif
  stub_path = packer.substr(0, folder_end == std::string::npos ? 0 : folder_end + 1) + kStubFileName;
  return std::nullopt;
}

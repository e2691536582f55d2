// One write of the lesson's bytes in a fresh process, as the launcher makes it
// at the first click of its life, timed from create to close:
//   write_once block PATH   the launcher's WriteBlockToFile of the lesson block
//                           mapped from this executable (linked as the launcher is)
//   write_once touched-block PATH
//                           the same after reading every page of the block once,
//                           untimed: what is left when the write meets no page fault
//   write_once floor PATH   one CreateFileA + WriteFile + CloseHandle of as many
//                           bytes from a page-aligned read-only block
//   write_once block-floor PATH
//                           the same bare write of the lesson block mapped from
//                           this executable, as the launcher finds it
// Exits with the microseconds the write took, or 0 when it failed.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/win32_owners.h"
#include "content/embedded_blocks.h"
#include "host/win32_host_services.h"

namespace {

LONGLONG Counter() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

bool WriteFromReadOnlyBlock(const char* path, const void* bytes, DWORD size) {
  OwnedFile file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  const bool ok = file && WriteFile(file.get(), bytes, size, &written, nullptr) && written == size;
  return file.Close() && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 0;
  const char* path = argv[2];
  const PackagedBlock found = TutorialImage();
  if (!found) return 0;
  const std::span<const std::uint8_t> lesson = *found;
  LONGLONG start = 0;
  bool ok = false;
  const bool touched = std::strcmp(argv[1], "touched-block") == 0;
  if (std::strcmp(argv[1], "block-floor") == 0) {
    start = Counter();
    ok = WriteFromReadOnlyBlock(path, lesson.data(), static_cast<DWORD>(lesson.size()));
  } else if (touched || std::strcmp(argv[1], "block") == 0) {
    if (touched) {
      volatile std::uint8_t sink = 0;
      for (std::size_t at = 0; at < lesson.size(); at += 4096) sink = sink ^ lesson[at];
    }
    Win32HostServices host;
    start = Counter();
    ok = host.WriteBlockToFile(path, lesson);
  } else {
    void* bytes = VirtualAlloc(nullptr, lesson.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!bytes) return 0;
    std::fill_n(static_cast<std::uint8_t*>(bytes), lesson.size(), 0x5a);
    DWORD old;
    VirtualProtect(bytes, lesson.size(), PAGE_READONLY, &old);
    start = Counter();
    ok = WriteFromReadOnlyBlock(path, bytes, static_cast<DWORD>(lesson.size()));
  }
  const LONGLONG end = Counter();
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return ok ? static_cast<int>(std::max<LONGLONG>(1, (end - start) * 1000000 / frequency.QuadPart)) : 0;
}

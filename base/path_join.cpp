#include "base/path_join.h"

#include <cstring>

bool JoinPath(std::initializer_list<const char*> parts, std::span<char, kMaxPath> path) {
  std::size_t length = 0;
  for (const char* part : parts) {
    const std::size_t size = std::strlen(part);
    if (size >= kMaxPath - length) return false;  // no room for it and the NUL
    std::memcpy(path.data() + length, part, size);
    length += size;
  }
  path[length] = '\0';
  return true;
}

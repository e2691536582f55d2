#include "base/path_join.h"

#include <string>

template <typename Char>
bool JoinPath(std::initializer_list<const Char*> parts, std::span<std::type_identity_t<Char>, kMaxPath> path) {
  std::size_t length = 0;
  for (const Char* part : parts) {
    const std::size_t size = std::char_traits<Char>::length(part);
    if (size >= kMaxPath - length) return false;  // no room for it and the NUL
    std::char_traits<Char>::copy(path.data() + length, part, size);
    length += size;
  }
  path[length] = Char{};
  return true;
}

template bool JoinPath(std::initializer_list<const char*>, std::span<char, kMaxPath>);
template bool JoinPath(std::initializer_list<const wchar_t*>, std::span<wchar_t, kMaxPath>);

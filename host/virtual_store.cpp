#include "host/virtual_store.h"

namespace {

bool IsGbkLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

// Walks whole characters: the trail byte of a double-byte character may be
// 0x5C, the backslash, without being one.
bool EndsInBackslash(const char* text) {
  bool last_is_backslash = false;
  for (const char* c = text; *c; ++c) {
    last_is_backslash = *c == '\\';
    if (IsGbkLeadByte(*c) && c[1]) ++c;
  }
  return last_is_backslash;
}

bool StartsWithDrive(const char* path) {
  const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
  return letter && path[1] == ':' && path[2] == '\\';
}

// False when there is no such path or it does not fit.
bool MakeVirtualStorePath(const char* local_app_data, const char* path, std::span<char, kMaxPath> store) {
  if (local_app_data[0] == '\0' || !StartsWithDrive(path)) return false;
  const char* const separator = EndsInBackslash(local_app_data) ? "" : "\\";
  return JoinPath({local_app_data, separator, "VirtualStore", path + 2}, store);
}

}  // namespace

const char* PathAsOtherProgramsSeeIt(const char* path, bool virtualized, const char* local_app_data,
                                     bool (*is_file)(const char* path), std::span<char, kMaxPath> store) {
  if (virtualized && MakeVirtualStorePath(local_app_data, path, store) && is_file(store.data())) return store.data();
  return path;
}

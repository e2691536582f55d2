#include "host/virtual_store.h"

#include <optional>

namespace {

bool IsGbkLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

// Walks whole characters: the trail byte of a double-byte character may be
// 0x5C, the backslash, without being one.
bool EndsInBackslash(std::string_view text) {
  bool last_is_backslash = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    last_is_backslash = text[i] == '\\';
    if (IsGbkLeadByte(text[i])) ++i;
  }
  return last_is_backslash;
}

bool StartsWithDrive(std::string_view path) {
  const bool letter = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return letter && path[1] == ':' && path[2] == '\\';
}

std::optional<std::string> VirtualStorePath(std::string_view local_app_data, std::string_view path) {
  if (local_app_data.empty() || !StartsWithDrive(path)) return std::nullopt;
  std::string store(local_app_data);
  if (!EndsInBackslash(store)) store += '\\';
  store += "VirtualStore";
  store += path.substr(2);
  if (store.size() >= kMaxPath) return std::nullopt;
  return store;
}

}  // namespace

std::string PathAsOtherProgramsSeeIt(std::string_view path, bool virtualized, std::string_view local_app_data,
                                     bool (*is_file)(const std::string& path)) {
  if (virtualized)
    if (const auto store = VirtualStorePath(local_app_data, path); store && is_file(*store)) return *store;
  return std::string(path);
}

#include "host/virtual_store.h"

namespace {

bool EndsInBackslash(const wchar_t* text) {
  const wchar_t* last = nullptr;
  for (const wchar_t* c = text; *c; ++c) last = c;
  return last && *last == L'\\';
}

bool StartsWithDrive(const wchar_t* path) {
  const bool letter = (path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z');
  return letter && path[1] == L':' && path[2] == L'\\';
}

// False when there is no such path or it does not fit.
bool MakeVirtualStorePath(const wchar_t* local_app_data, const wchar_t* path, std::span<wchar_t, kMaxPath> store) {
  if (local_app_data[0] == L'\0' || !StartsWithDrive(path)) return false;
  const wchar_t* const separator = EndsInBackslash(local_app_data) ? L"" : L"\\";
  return JoinPath({local_app_data, separator, L"VirtualStore", path + 2}, store);
}

}  // namespace

const wchar_t* PathAsOtherProgramsSeeIt(const wchar_t* path, bool virtualized, const wchar_t* local_app_data,
                                        bool (*is_file)(const wchar_t* path), std::span<wchar_t, kMaxPath> store) {
  if (virtualized && MakeVirtualStorePath(local_app_data, path, store) && is_file(store.data())) return store.data();
  return path;
}

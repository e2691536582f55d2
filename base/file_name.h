#pragma once
// The file name at the end of a Windows path in the ANSI code page.

#include <windows.h>

// What follows the path's last backslash, or the whole path when it has none.
// The walk goes by characters: the second byte of a double-byte character can
// be the byte of a backslash.
inline const char* FileNameOf(const char* path) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; at = CharNextA(at))
    if (*at == '\\') name = at + 1;
  return name;
}

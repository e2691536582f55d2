#pragma once
// Where a file the launcher wrote really is, for a program that does not
// share the launcher's view of the disk. The launcher has no manifest, so an
// unelevated launcher on Windows with user account control has its writes
// under protected folders (Program Files) redirected to the user's
// VirtualStore, and sees them at the path it wrote. A program with a manifest,
// Notepad among them, is not redirected and finds nothing there.
// https://learn.microsoft.com/windows/win32/secauthz/user-account-control

#include <string>
#include <string_view>

// The ANSI file functions and Notepad take at most this many bytes with the NUL.
inline constexpr std::size_t kMaxPath = 260;

// `path` as given, unless `virtualized` and the file exists (asked through
// `is_file`) at its VirtualStore path: `local_app_data`, "VirtualStore", then
// `path` without its drive; then that path. Texts are GBK.
std::string PathAsOtherProgramsSeeIt(std::string_view path, bool virtualized, std::string_view local_app_data,
                                     bool (*is_file)(const std::string& path));

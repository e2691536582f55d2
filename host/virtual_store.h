#pragma once
// Where a file the launcher wrote really is, for a program that does not
// share the launcher's view of the disk. The launcher has no manifest, so an
// unelevated launcher on Windows with user account control has its writes
// under protected folders (Program Files) redirected to the user's
// VirtualStore, and sees them at the path it wrote. A program with a manifest,
// Notepad among them, is not redirected and finds nothing there.
// https://learn.microsoft.com/cpp/security/how-user-account-control-uac-affects-your-application

#include <span>

#include "base/path_join.h"

// The VirtualStore path of `path` (`local_app_data`, "VirtualStore", then
// `path` without its drive), made in `store`, when `virtualized` and `is_file`
// finds a file there; otherwise `path` itself, as also when it has no drive or
// the VirtualStore path would not fit in kMaxPath. Paths are wide (UTF-16 on
// Windows): the local application-data folder holds the user's name, which
// the ANSI code page may not be able to spell.
const wchar_t* PathAsOtherProgramsSeeIt(const wchar_t* path, bool virtualized, const wchar_t* local_app_data,
                                        bool (*is_file)(const wchar_t* path), std::span<wchar_t, kMaxPath> store);

#pragma once
#include <windows.h>

#include "base/owned.h"

// CreateFileA, CreateToolhelp32Snapshot and FindFirstFileA fail with this
// value; the calls that make the other handles fail with null.
inline HANDLE InvalidHandleValue() { return INVALID_HANDLE_VALUE; }

using OwnedHandle = Owned<HANDLE, CloseHandle>;  // processes, threads, events, mappings, tokens
using OwnedFile = Owned<HANDLE, CloseHandle, InvalidHandleValue>;
using OwnedSnapshot = OwnedFile;
using OwnedFind = Owned<HANDLE, FindClose, InvalidHandleValue>;
using OwnedView = Owned<const void*, UnmapViewOfFile>;  // of a file mapping

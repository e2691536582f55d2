#pragma once
// When a program of the bench reached WinMain: the bench makes a named block
// before it starts the program, and the program writes its performance counter
// into it first thing. The counter is one clock for every process, so the
// bench subtracts the moment it called CreateProcess.

#include <windows.h>

#include <cstring>

#include "base/win32_owners.h"

inline constexpr char kWinMainStampName[] = "Local\\BenchWinMainEntry";

// Notes the counter in the bench's block; does nothing when there is none.
inline void StampWinMainEntry() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);  // before opening the block, which takes time of its own
  const OwnedHandle block(OpenFileMappingA(FILE_MAP_WRITE, FALSE, kWinMainStampName));
  if (!block) return;
  if (void* view = MapViewOfFile(block.get(), FILE_MAP_WRITE, 0, 0, sizeof now)) {
    std::memcpy(view, &now, sizeof now);
    UnmapViewOfFile(view);
  }
}

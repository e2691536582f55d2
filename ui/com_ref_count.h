#pragma once
// The reference count of one of the launcher's own COM objects. The tests'
// build of the Win32 side (LAUNCHER_TALLY_COM_REFERENCES) also feeds every
// count into a tally over all of them, the way a COM server keeps its object
// count for DllCanUnloadNow, to show that nobody holds any of our objects once
// the panel is gone; the launcher carries none of it.

#include <windows.h>

class ComRefCount {
public:
  // Starts with the creator's reference.
  ComRefCount() { Tally(1); }
  ComRefCount(const ComRefCount&) = delete;
  ComRefCount& operator=(const ComRefCount&) = delete;

  ULONG Add() {
    Tally(1);
    return static_cast<ULONG>(InterlockedIncrement(&count_));
  }
  // The count left; the owner deletes itself at zero.
  ULONG Drop() {
    Tally(-1);
    return static_cast<ULONG>(InterlockedDecrement(&count_));
  }

#ifdef LAUNCHER_TALLY_COM_REFERENCES
  // References held to any of our objects, process-wide.
  static LONG Outstanding() { return InterlockedCompareExchange(&tally_, 0, 0); }

private:
  static void Tally(LONG change) { InterlockedExchangeAdd(&tally_, change); }
  static inline LONG tally_ = 0;
#else
private:
  static void Tally(LONG) {}
#endif

  LONG count_ = 1;
};

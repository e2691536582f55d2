#pragma once
#include <windows.h>

// Registers a class of the program's module unless one of that name exists
// there. Every class of the launcher double-clicks, redraws on resize and shows
// the arrow; they differ in procedure and background brush. The classes are
// wide, so their windows keep their texts in UTF-16 on any ANSI code page.
inline bool RegisterClassOnce(const wchar_t* name, WNDPROC procedure, int stock_brush) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(instance, name, &wc)) return true;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(stock_brush));
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0;
}

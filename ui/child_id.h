#pragma once
#include <windows.h>

// CreateWindowEx takes a child window's identifier in its menu parameter.
inline HMENU ChildId(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

#pragma once
// A key press as the key rules see it: the key, and the modifiers held down.

#include <windows.h>

#include "core/key_rules.h"

inline Key KeyOf(WPARAM virtual_key) {
  switch (virtual_key) {
    case VK_TAB: return Key::Tab;
    case VK_RETURN: return Key::Enter;
    case VK_ESCAPE: return Key::Escape;
    case VK_F1: return Key::F1;
    default: return Key::Other;
  }
}

// As they were when the message being handled was posted.
inline Modifiers HeldModifiers() {
  auto held = [](int virtual_key) { return GetKeyState(virtual_key) < 0; };
  return {held(VK_CONTROL), held(VK_SHIFT), held(VK_MENU)};
}

#pragma once
// The window procedure of each of our window classes: it finds the window's
// object through the window and hands it the messages.
//
// The object is the creation parameter of CreateWindowEx. It is bound at
// WM_NCCREATE, so a message that comes before (WM_GETMINMAXINFO does) reaches
// no object, and cut loose first thing in WM_NCDESTROY, so nothing that comes
// later (a message sent while the window is torn down, a late COM callback
// that reaches the window) finds an object that may be gone. Only after the
// default procedure has handled that last message is the object told.
//
//   Handle(Object&, HWND, UINT, WPARAM, LPARAM) -> LRESULT
//       every message from WM_NCCREATE up to WM_NCDESTROY, that one excluded;
//   OnWindowGone(Object&)
//       once, when the window has handled its last message.
// Either may be a member function of Object. The windows are wide (their
// classes are registered with RegisterClassExW), so the default procedure is
// DefWindowProcW, which keeps their texts in UTF-16.

#include <windows.h>

#include <functional>

template <typename Object>
void DoNothingOnWindowGone(Object&) {}

template <typename Object, auto Handle, auto OnWindowGone = &DoNothingOnWindowGone<Object>>
LRESULT CALLBACK BoundWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* object = reinterpret_cast<Object*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!object) return DefWindowProcW(window, message, wparam, lparam);
  if (message != WM_NCDESTROY) return std::invoke(Handle, *object, window, message, wparam, lparam);
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  const LRESULT result = DefWindowProcW(window, message, wparam, lparam);
  std::invoke(OnWindowGone, *object);
  return result;
}

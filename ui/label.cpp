#include "ui/label.h"

#include "base/gbk_text.h"
#include "ui/bound_window_procedure.h"
#include "ui/child_id.h"
#include "ui/colour.h"
#include "ui/window_class.h"

namespace {

constexpr wchar_t kLabelClass[] = L"WTLabel";

// The caption is the window's text, made UTF-16 from GBK once at creation.
void Paint(HWND window, const ControlRecord& record, HDC dc, const RECT& area) {
  FillWithColour(dc, area, record.background);
  wchar_t caption[kMaxShownText];
  if (GetWindowTextW(window, caption, kMaxShownText) == 0) return;
  const HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColourRef(record.text_colour));
  RECT client;
  GetClientRect(window, &client);
  DrawTextW(dc, caption, -1, &client, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
  SelectObject(dc, old_font);
}

// A label's object is its record, which outlives the window.
LRESULT HandleLabel(const ControlRecord& record, HWND window, UINT message, WPARAM wparam,
                    LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window, &ps);
    Paint(window, record, dc, ps.rcPaint);
    EndPaint(window, &ps);
    return 0;
  }
  if (message == WM_PRINTCLIENT) {  // PrintWindow and friends
    RECT client;
    GetClientRect(window, &client);
    Paint(window, record, reinterpret_cast<HDC>(wparam), client);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

HWND CreateLabel(HWND parent, const ControlRecord& record, int child_id) {
  constexpr WNDPROC kProcedure = BoundWindowProcedure<const ControlRecord, HandleLabel>;
  if (!RegisterClassOnce(kLabelClass, kProcedure, NULL_BRUSH)) return nullptr;
  const WideText caption(record.caption);
  if (!caption) return nullptr;
  const Rect& r = record.rect;
  return CreateWindowExW(0, kLabelClass, caption.get(), WS_CHILD | WS_CLIPSIBLINGS, r.left, r.top,
                         r.width, r.height, parent, ChildId(child_id), GetModuleHandleW(nullptr),
                         const_cast<ControlRecord*>(&record));
}

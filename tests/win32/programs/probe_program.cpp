// A stand-in for the programs the launcher starts: it writes one line to the
// log named by PROBE_LOG (its own module path and command line, read with the
// wide functions and written in UTF-8, so a name the ANSI code page cannot
// spell arrives whole), then shows a window titled by PROBE_TITLE until it is
// closed. With --exit it only logs.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>

// Many copies may log at once, and an append is not one atomic step under
// Wine: each copy takes the log for itself (no sharing) while it appends.
void AppendLine(const char* log, const char* line) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    HANDLE f = CreateFileA(log, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
      DWORD written;
      WriteFile(f, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
      CloseHandle(f);
      return;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION) return;
    Sleep(10);
  }
}

LRESULT CALLBACK ProbeProcedure(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(w, m, wp, lp);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  char log[MAX_PATH] = "", title[256] = "probe";
  GetEnvironmentVariableA("PROBE_TITLE", title, sizeof title);
  if (GetEnvironmentVariableA("PROBE_LOG", log, sizeof log)) {
    wchar_t module[MAX_PATH] = L"", wide_line[2 * MAX_PATH + 2048];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::swprintf(wide_line, std::size(wide_line), L"%ls|%ls\n", module, GetCommandLineW());
    char line[4 * std::size(wide_line)];
    if (WideCharToMultiByte(CP_UTF8, 0, wide_line, -1, line, sizeof line, nullptr, nullptr)) AppendLine(log, line);
  }
  if (std::strstr(GetCommandLineA(), "--exit")) return 0;

  WNDCLASSA wc{};
  wc.lpfnWndProc = ProbeProcedure;
  wc.hInstance = instance;
  wc.lpszClassName = "ProbeProgram";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("ProbeProgram", title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                              nullptr, instance, nullptr);
  ShowWindow(window, show);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}

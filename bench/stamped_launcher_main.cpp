// The launcher as app/main.cpp runs it, noting first when WinMain began: the
// bench reads the moment from outside, so the shipped launcher stays as it is.
#include <windows.h>

#include "app/launcher.h"
#include "app/main_window_definition.h"
#include "bench/winmain_stamp.h"
#include "host/win32_host_services.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  StampWinMainEntry();
  Win32HostServices host;
  Launcher launcher(kMainWindow, host);
  return launcher.Main();
}

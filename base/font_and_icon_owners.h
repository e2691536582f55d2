#pragma once
#include <windows.h>

#include "base/owned.h"

using OwnedFont = Owned<HFONT, DeleteObject>;
using OwnedIcon = Owned<HICON, DestroyIcon>;

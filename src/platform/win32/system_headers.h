// The system's headers, for the Windows backend and its tests. They turn
// some names into their own A or W functions; the platform layer's operations
// of the same names are meant wherever these names appear in our code.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#undef PeekMessage
#undef PostMessage
#undef DeleteFile
#undef GetProfileString

// <windows.h> as the program includes it: without the min and max macros
// (they break the standard library's) and without the rarely used parts
// (among them the old sockets header, which clashes with winsock2.h).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

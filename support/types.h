// Fixed-size names for bytes, 32-bit words and UTF-16 code units, the same on every system.
#pragma once

#include <cstdint>

using Byte = uint8_t;

#ifdef _WIN32
// The same type the system headers give DWORD, so both declarations agree.
typedef unsigned long DWORD;
using WideChar = wchar_t;
#else
using DWORD = uint32_t;
using WideChar = char16_t;
#endif

static_assert(sizeof(DWORD) == 4, "DWORD is a 32-bit word");
static_assert(sizeof(WideChar) == 2, "WideChar is a UTF-16 code unit");

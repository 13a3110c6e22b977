// Small types every subsystem shares.
#pragma once

#include <cstdint>

using PortIndex = uint8_t;  // 0 = COM1, 1 = COM2
using BaudCode = uint8_t;   // index into BaudDivisors

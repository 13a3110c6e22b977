/*
 * Storage for the shared settings, placed where ResetSystemGlobals zeroes them between runs.
 */
#include "base/settings.h"

#include "base/globals.h"

QV_GLOBAL PortIndex ElmPort;
QV_GLOBAL PortIndex LcdPort;
QV_GLOBAL BaudCode LcdBaud;
QV_GLOBAL bool UseLcd;
QV_GLOBAL bool DebugMode;
QV_GLOBAL bool UseGamepad;
QV_GLOBAL bool GamepadPresent;

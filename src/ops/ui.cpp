/*
 * Holds the pointer to the chosen interface, needed before an operation runs.
 */
#include "ops/ui.h"

#include "base/globals.h"

QV_GLOBAL const UserInterface* Ui;

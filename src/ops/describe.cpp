/*
 * Shows a code's description in a one-button box titled with the code.
 */
#include "dtc/dtc.h"
#include "ops/obd.h"
#include "ops/ui.h"

void ShowCodeDescription(const Str255& code) {
  Ui->MessageBox(8, code, CodeDescriptionText(code), false, " Continue ", " ", 0);
}

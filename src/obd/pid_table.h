// The table behind obd/pids.h: every field of every PID, in PID order.
#pragma once

#include "obd/pids.h"

namespace obd {

const Field* TableFields();
int TableFieldCount();

}  // namespace obd

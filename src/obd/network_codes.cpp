// U0000-U0FFF: the network. The buses' wiring, then the modules a unit lost touch
// with, could not work with or had invalid data from.
#include "obd/code_runs.h"

namespace obd::runs {
namespace {

using F = Faults;

// The columns are the first code, the number of items, the first item's number, the fault family
// and the text. No first code here has a letter digit, so these runs count in decimal. The bus
// rows follow on without a gap: nine endings take U0001-U0009, the next bus starts at U0010, and
// five buses of nine from U0028 end at U0072, just before U0073. Changing the length of kBus9
// would make them overlap. A code without a row, such as U0116, gets the sentence of its group in
// descriptions.cpp.
constexpr CodeRun kRuns[] = {
    {0x001, 1, 1, F::kBus9, "High speed CAN communication bus"},
    {0x010, 1, 1, F::kBus9, "Medium speed CAN communication bus"},
    {0x019, 1, 1, F::kBus9, "Low speed CAN communication bus"},
    {0x028, 5, 1, F::kBus9, "Vehicle communication bus @"},
    {0x073, 5, 1, F::kOnly, "Control module communication bus @ off"},
    {0x100, 1, 1, F::kOnly, "Lost communication with the engine/powertrain control module (ECM/PCM) A"},
    {0x101, 1, 1, F::kOnly, "Lost communication with the transmission control module (TCM)"},
    {0x102, 1, 1, F::kOnly, "Lost communication with the transfer case control module"},
    {0x103, 1, 1, F::kOnly, "Lost communication with the gear shift module"},
    {0x104, 1, 1, F::kOnly, "Lost communication with the cruise control module"},
    {0x105, 1, 1, F::kOnly, "Lost communication with the fuel injector control module"},
    {0x106, 1, 1, F::kOnly, "Lost communication with the glow plug control module"},
    {0x107, 1, 1, F::kOnly, "Lost communication with the throttle actuator control module"},
    {0x108, 1, 1, F::kOnly, "Lost communication with the alternative fuel control module"},
    {0x109, 1, 1, F::kOnly, "Lost communication with the fuel pump control module"},
    {0x110, 1, 1, F::kOnly, "Lost communication with the drive motor control module A"},
    {0x111, 2, 1, F::kOnly, "Lost communication with the battery energy control module @"},
    {0x113, 1, 1, F::kOnly, "Lost communication: emissions critical control information"},
    {0x114, 1, 1, F::kOnly, "Lost communication with the four-wheel drive clutch control module"},
    {0x115, 1, 1, F::kOnly, "Lost communication with the engine/powertrain control module (ECM/PCM) B"},
    {0x121, 1, 1, F::kOnly, "Lost communication with the anti-lock brake system (ABS) control module"},
    {0x122, 1, 1, F::kOnly, "Lost communication with the vehicle dynamics control module"},
    {0x123, 1, 1, F::kOnly, "Lost communication with the yaw rate sensor module"},
    {0x124, 1, 1, F::kOnly, "Lost communication with the lateral acceleration sensor module"},
    {0x125, 1, 1, F::kOnly, "Lost communication with the multi-axis acceleration sensor module"},
    {0x126, 1, 1, F::kOnly, "Lost communication with the steering angle sensor module"},
    {0x127, 1, 1, F::kOnly, "Lost communication with the tyre pressure monitor module"},
    {0x128, 1, 1, F::kOnly, "Lost communication with the park brake control module"},
    {0x129, 1, 1, F::kOnly, "Lost communication with the brake system control module"},
    {0x130, 1, 1, F::kOnly, "Lost communication with the steering effort control module"},
    {0x131, 1, 1, F::kOnly, "Lost communication with the power steering control module"},
    {0x132, 1, 1, F::kOnly, "Lost communication with the ride level control module"},
    {0x140, 1, 1, F::kOnly, "Lost communication with the body control module"},
    {0x151, 1, 1, F::kOnly, "Lost communication with the restraints (airbag) control module"},
    {0x155, 1, 1, F::kOnly, "Lost communication with the instrument panel cluster control module"},
    {0x164, 1, 1, F::kOnly, "Lost communication with the heating, ventilation and air conditioning control module"},
    {0x300, 1, 1, F::kOnly, "Control module internal software incompatibility"},
    {0x301, 1, 1, F::kOnly, "Software incompatibility with the engine/powertrain control module (ECM/PCM)"},
    {0x302, 1, 1, F::kOnly, "Software incompatibility with the transmission control module (TCM)"},
    {0x401, 1, 1, F::kOnly, "Invalid data received from the engine/powertrain control module (ECM/PCM) A"},
    {0x402, 1, 1, F::kOnly, "Invalid data received from the transmission control module (TCM)"},
};

}  // namespace

// The count comes from the array, so a new row is found without another edit. kRuns is private to
// its namespace and reached through this object alone, which the U row of kTables refers to. A
// const at namespace scope is local to its source file unless declared extern beforehand, so the
// include above has to stay for the link to work. FromRuns scans the rows from the top and stops
// at the first match; no rows overlap at present, so their order is free, though sorted rows make
// an overlap easier to spot.
const RunTable kU0Network = {kRuns, sizeof(kRuns) / sizeof(kRuns[0])};

}  // namespace obd::runs

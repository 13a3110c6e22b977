// P0A00-P0CFF: hybrid and electric propulsion. Only the codes whose meaning is plain
// from their family are written out; the rest say the area (descriptions.cpp).
#include "obd/code_runs.h"

namespace obd::runs {
namespace {

using F = Faults;

constexpr CodeRun kRuns[] = {
    {0xA00, 1, 1, F::kCircuit5, "Motor electronics coolant temperature sensor"},
    {0xA05, 1, 1, F::kControl3, "Motor electronics coolant pump"},
    {0xA08, 1, 1, F::kOnly, "DC/DC converter status circuit"},
    {0xA09, 1, 1, F::kOnly, "DC/DC converter status circuit low"},
    {0xA0A, 1, 1, F::kCircuit5, "High voltage system interlock"},
    {0xA0F, 1, 1, F::kOnly, "Engine failed to start"},
    {0xA10, 1, 1, F::kOnly, "DC/DC converter status circuit high"},
    {0xA7F, 1, 1, F::kOnly, "Hybrid battery pack deterioration"},
    {0xA80, 1, 1, F::kOnly, "Replace the hybrid battery pack"},
    {0xAA6, 1, 1, F::kOnly, "Hybrid battery voltage system isolation fault (high voltage leaking to the body)"},
};

}  // namespace

const RunTable kP0Hybrid = {kRuns, sizeof(kRuns) / sizeof(kRuns[0])};

}  // namespace obd::runs

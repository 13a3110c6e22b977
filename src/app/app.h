// The program's entry, as DOS would start it: the command line is the machine's.
#pragma once

void QuivelanMain();

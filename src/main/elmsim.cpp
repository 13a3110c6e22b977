/*
 * Hands the command line to RunElmSim, whose result is the exit code.
 */
#include "host/elm_server.h"

int main(int argc, char** argv) { return host::RunElmSim(argc, argv); }

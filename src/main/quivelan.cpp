/*
 * Hands the command line to host::RunQuivelan and returns its result.
 */
#include "host/run.h"

int main(int argc, char** argv) { return host::RunQuivelan(argc, argv); }

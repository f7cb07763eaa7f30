#pragma once

// The program's top level: checks the command line, connects, opens the mode's window
// and ends through the halt routine. Returns the exit code (always 0).
int ExecutarAplicacao(int argc, char* argv[]);

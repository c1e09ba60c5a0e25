// The process facts the system reads directly: the command line parameters.
#pragma once
#include <string>

// Kept by main() before anything else runs.
void plat__setargs(int argc, char** argv);
// Parameters in Windows-1252 (index 0 is the program's mapped path); empty beyond the last.
int plat__argcount();
std::string plat__arg(int index);

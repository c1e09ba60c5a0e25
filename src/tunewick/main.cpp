// The program file: keeps the command line for the layer and runs the application.
#include "platform/core/process.h"

int main(int argc, char** argv) {
  plat__setargs(argc, argv);
  return 0;
}

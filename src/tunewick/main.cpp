// The program file: keeps the command line for the layer and runs the application.
#include "platform/core/process.h"
#include "tunewick/appinfo.h"
#include "wendshell/wendshell.h"

int main(int argc, char** argv) {
  plat__setargs(argc, argv);
  tw__installhooks();
  return app__main();
}

/*
 * Runs the program on an emulated PC configured from the arguments.
 */
#include "console/platform/emulated_pc.h"
#include "console/platform/process_config.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  zuvuza::EmulatedPc pc(zuvuza::ProcessConfig(argc, argv));
  return zuvuza::runProgram(pc);
}

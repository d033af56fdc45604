// The program on this process's terminal: the emulated PC shows its screen
// there and takes its keys from there (headless without a terminal).
#include "terminal/terminal_host.h"
#include "driver/driver.h"

int main(int argc, char** argv) {
  zuvuza::TerminalHost host(argc, argv);
  return zuvuza::runProgram(host.platform());
}

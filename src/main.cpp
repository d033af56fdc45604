// The program on this process's terminal: the emulated PC shows its screen
// there and takes its keys from there (headless without a terminal).
#include "driver/year_sheet.h"
#include "host/terminal_host.h"

int main(int argc, char** argv) {
  return zuvuza::TerminalHost::Run(argc, argv, zuvuza::runProgram);
}

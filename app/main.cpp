/*
 * Sets up signal cleanup of temporary files, then hands control to quorelMain.
 */
#include <iostream>

#include "app/program.h"
#include "quorel/atomic_file.h"

using namespace quorel;

int main(int argc, char** argv) {
  removeTemporaryFilesOnSignal();
  return quorelMain(argc, argv, std::cout, std::cerr, runWindow);
}

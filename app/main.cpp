#include <iostream>

#include "app/program.h"

int main(int argc, char** argv) { return quorelMain(argc, argv, std::cout, std::cerr, runWindow); }

#include "quorel/diag.h"

#include <iostream>

namespace {
std::ostream* current = &std::cout;
}

std::ostream& diag() { return *current; }

DiagRedirect::DiagRedirect(std::ostream& target) : previous_(current) { current = &target; }

DiagRedirect::~DiagRedirect() { current = previous_; }

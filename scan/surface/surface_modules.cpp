/*
 * Defines the C-linkage factories and kind getters the header declares: each factory returns a new
 * step built with its input and output kinds, and every kind is one CPU string.
 */
#include "scan/surface/surface_modules.h"

#include "scan/surface/marching_cubes.h"
#include "scan/surface/mesher.h"

namespace quorel {

namespace {
// The one data kind that every step here takes and gives.
constexpr const char* kAnyCpuData = "CPU::ANY";
}

extern "C" {
cChain* create_mesher() { return new Mesher(getTypeInmesher(), getTypeOutmesher()); }
cChain* create_cxcreate() { return new CpuXCreate(getTypeIncxcreate(), getTypeOutcxcreate()); }
const char* getTypeInmesher() { return kAnyCpuData; }
const char* getTypeOutmesher() { return kAnyCpuData; }
const char* getTypeIncxcreate() { return kAnyCpuData; }
const char* getTypeOutcxcreate() { return kAnyCpuData; }
}

}  // namespace quorel

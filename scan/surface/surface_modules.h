#pragma once
// The surface steps offered as modules: C-linkage factories returning a new
// step owned by the caller (delete it through cChain*), and the kinds of
// data each takes and gives.

#include "quorel/chain.h"

namespace quorel {

extern "C" {
cChain* create_mesher();
cChain* create_cxcreate();
const char* getTypeInmesher();
const char* getTypeOutmesher();
const char* getTypeIncxcreate();
const char* getTypeOutcxcreate();
}

}  // namespace quorel

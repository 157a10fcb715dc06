// The paint document engine's flat interface (prefix VLD_): the shared records and the functions that
// hosts and the cut-out workspace call. Every function but creation, initialisation, conversions and
// catalogue queries takes the opaque VLD_CONTEXT handle.
#pragma once

#include <cstdint>

// ---- document store: shared records -----------------------------------------------------------------

// ---- GPU image filters: catalogue --------------------------------------------------------------------

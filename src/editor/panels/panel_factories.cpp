// The panels that the root layer makes on demand whose own files are still to come: their factories make
// nothing, and the root layer goes on without the panel.
#include "PlayView.h"

PlayView* PlayView::create(const char*, const VL_RECT&) { return nullptr; }

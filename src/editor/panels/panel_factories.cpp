// The panels that the root layer makes on demand. The painting editor's panels are not part of this
// program: the factories make nothing, and the root layer goes on without the panel.
#include "AddBrushPanel.h"
#include "PlayView.h"

AddBrushPanel* AddBrushPanel::create() { return nullptr; }

PlayView* PlayView::create(const char*, const VL_RECT&) { return nullptr; }

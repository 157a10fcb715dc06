// The panels that the root layer makes on demand. The painting editor's panels are not part of this
// program: the factories make nothing, and the root layer goes on without the panel.
#include "AddBrushPanel.h"

AddBrushPanel* AddBrushPanel::create() { return nullptr; }

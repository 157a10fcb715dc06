// The image filter list panel: the filters a layer can take.
// Declared with the operations the root layer calls; the panel itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "editor/kit/CIPanel.h"

class ImageFiltersNamePanel : public CIPanel {};

// The transform controller's state and its drawing on the screen and into render targets.
#include "canvas/CTempSignManagerment.h"

#include <algorithm>

#include "gpu/CTexture2D.h"

int CTempSignManagerment::SetContorllerPoints(bool show, dwpoint* corners, dwpoint* centre, int selected) {
    if (!show) {
        // The points stay as they were: showing again needs new ones anyway.
        m_bShowController = false;
        m_nSelectedHandle = -1;
        return 0;
    }
    if (!corners || !centre) return -1;
    std::copy(corners, corners + 4, m_ptController);
    m_ptController[4] = *centre;
    m_nSelectedHandle = selected;
    m_bShowController = true;
    return 0;
}

void CTempSignManagerment::Show(VL_RECT view) {
    if (m_bShowController) ShowTransformControler(view);
}

void CTempSignManagerment::ShowTransformControler(VL_RECT) {
    CTexture2D::DrawTransformController(m_ptController, m_nSelectedHandle);
}

void CTempSignManagerment::Show(CDisplayTexture* target, VL_RECT view) {
    if (m_bShowController) ShowTransformControler(target, view);
}

void CTempSignManagerment::ShowTransformControler(CDisplayTexture* target, VL_RECT view) {
    if (target) target->DrawTransformController(m_ptController, view);
}

// The scene layer's extension in one include: nine-slice sprites, controls (push buttons, sliders,
// switches, edit boxes), the control utilities, scroll and table views.
#pragma once

#include "CCControl.h"
#include "CCControlButton.h"
#include "CCControlSlider.h"
#include "CCControlSwitch.h"
#include "CCControlUtils.h"
#include "CCEditBox.h"
#include "CCScale9Sprite.h"
#include "CCScrollView.h"
#include "CCTableView.h"
#include "CCTableViewCell.h"

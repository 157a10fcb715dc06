// The scene layer's extension in one include: nine-slice sprites, controls and push buttons, scroll and
// table views.
#pragma once

#include "CCControl.h"
#include "CCControlButton.h"
#include "CCScale9Sprite.h"
#include "CCScrollView.h"
#include "CCTableView.h"
#include "CCTableViewCell.h"

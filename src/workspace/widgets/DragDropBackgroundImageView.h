// The workspace's drop target for background photos: a DragDropImageView that posts
// "setBackgroundImage" with the user info {"fileNames": list of paths}.
#pragma once

#include "widgets/DragDropImageView.h"

class DragDropBackgroundImageView : public DragDropImageView {
public:
    explicit DragDropBackgroundImageView(QWidget* parent = nullptr);
};

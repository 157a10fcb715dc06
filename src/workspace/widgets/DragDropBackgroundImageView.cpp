// The background drop target differs from the photo drop target only in the name it posts.
#include "widgets/DragDropBackgroundImageView.h"

#include "workspace_notifications.h"

DragDropBackgroundImageView::DragDropBackgroundImageView(QWidget* parent)
    : DragDropImageView(parent, QString::fromLatin1(workspace::kSetBackgroundImageNotification)) {}

// How the panels and bars are made: new and autoreleased, not through CCLayer::init, which would lay a
// panel out at the window's size before its owner sizes it (a bar would keep a window-sized background,
// a panel its first style). The owner sizes it once with setContentSize.
#pragma once

template <class Panel> Panel* NewPanel() {
    auto* panel = new Panel;
    panel->autorelease();
    return panel;
}

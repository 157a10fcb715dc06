// Tab views.
#include "CITabView.h"

#include "kit_pictures.h"

#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCScale9Sprite.h"

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// Pages get the rest of the height, h - 30, below this strip.
constexpr float kStripHeight = 30.0f;
// This priority puts the tab buttons ahead of layers at the default priority 0.
constexpr int kTabButtonPriority = -10;
const ccColor3B kChosenTint{166, 166, 166};

} // namespace

CITabView::CITabView(int count) : m_nTabCount(count) {}

// The children are detached first; then the reference made by new for every page, shown or hidden,
// is released.
CITabView::~CITabView() {
    removeAllChildren();
    for (CITabLayer* page : m_pages) page->release();
}

void CITabView::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    const float w = size.width, h = size.height;
    // Every call adds one more background; nothing removes an earlier one.
    if (CCSprite* background = SpriteFittedTo("citabview_bg.png", size)) addChild(background, 0);
    if (m_nTabCount < 1) return;
    // The tabs are made only on the first sized call; later calls only place them.
    if (m_pages.empty()) makeTabs();
    // Example: width 300 with 3 tabs gives buttons 100 wide, centred at x 50, 150 and 250 and at y
    // h - 15.
    const float tabWidth = w / m_nTabCount;
    for (int i = 0; i < m_nTabCount; ++i) {
        if (CCControlButton* button = m_buttons[i]) {
            button->setPreferredSize(CCSize(tabWidth, kStripHeight));
            button->setPosition(CCPoint((i + 0.5f) * tabWidth, h - kStripHeight / 2));
        }
        m_pages[i]->setContentSize(CCSize(w, h - kStripHeight));
        m_pages[i]->setPosition(CCPointZero);
    }
}

// A null button is still pushed, so the vector index, the tag and the page index stay aligned.
void CITabView::makeTabs() {
    for (int i = 0; i < m_nTabCount; ++i) {
        CCControlButton* button = CCControlButton::create(CCScale9Sprite::create("Icon.png"));
        m_buttons.push_back(button);
        if (button) {
            button->setSelected(true);
            // The tag is the tab index that onSelectTab reads back from the sender.
            addChild(button, 0, i);
            button->addTargetWithActionForControlEvents(this, cccontrol_selector(CITabView::onSelectTab),
                                                        CCControlEventTouchUpInside);
            button->setTouchPriority(kTabButtonPriority);
        }
        m_pages.push_back(new CITabLayer);
    }
    addChild(m_pages[0], 1);
}

void CITabView::onTabChanged(CITabView*, int, int) {}

// Pages are removed without cleanup, so they keep their actions; m_pages keeps them alive while
// they are hidden.
void CITabView::onSelectTab(CCObject* sender, CCControlEvent) {
    auto* node = dynamic_cast<CCNode*>(sender);
    // A sender that is not a node gives -1, which hides every page and chooses no tab.
    const int k = node ? node->getTag() : -1;
    for (CITabLayer* page : m_pages) {
        page->setZOrder(0);
        removeChild(page, false);
    }
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) tintButton(i, ccWHITE);
    // On this early return m_nCurrentTab keeps its previous value.
    if (k < 0 || k >= m_nTabCount || k >= static_cast<int>(m_pages.size())) return;
    addChild(m_pages[k], 1);
    tintButton(k, kChosenTint);
    // The callback runs before m_nCurrentTab changes, so getCurrentTab still returns the previous
    // tab inside it.
    onTabChanged(this, m_nCurrentTab, k);
    m_nCurrentTab = k;
}

CITabLayer* CITabView::getTab(int index) const {
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? m_pages[index] : nullptr;
}

CCControlButton* CITabView::getTabButton(int index) const {
    return index >= 0 && index < static_cast<int>(m_buttons.size()) ? m_buttons[index] : nullptr;
}

// Tab 0 becomes current here without onTabChanged being called; its page is already shown since
// makeTabs.
void CITabView::setTabImage(int index, const char* image) {
    CCControlButton* button = getTabButton(index);
    if (!button || !image) return;
    CCScale9Sprite* background = WholePictureNineSlice(image);
    if (!background) return;
    button->setBackgroundSpriteForState(background, CCControlStateNormal);
    if (index == 0) {
        tintButton(0, kChosenTint);
        m_nCurrentTab = 0;
    }
}

// Only the button's current background sprite is tinted; setTabImage replaces that sprite, which
// is why it tints tab 0 again afterwards.
void CITabView::tintButton(int index, const ccColor3B& color) {
    if (CCControlButton* button = getTabButton(index))
        if (CCScale9Sprite* background = button->getBackgroundSprite()) background->setColor(color);
}

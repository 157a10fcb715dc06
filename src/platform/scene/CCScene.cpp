// Scenes.
#include "CCScene.h"

#include "CCDirector.h"

namespace cocos2d {

CCScene::CCScene() {
    // The scene is placed by its bottom-left corner although its anchor is the centre.
    m_bIgnoreAnchorPointForPosition = true;
    m_obAnchorPoint = CCPoint(0.5f, 0.5f);
}

CCScene* CCScene::create() {
    auto* scene = new CCScene;
    scene->init();
    scene->autorelease();
    return scene;
}

bool CCScene::init() {
    // The scene is as large as the director's window size.
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

} // namespace cocos2d

// The node tree: children by tag and z order, the running state of what is added and removed, and the
// transforms between node and world space (layers are placed by their corner, sprites by their centre).
#include "scene_test_support.h"

namespace cocos2d {
namespace {

using scene_test::RunningSceneTest;

class NodeTest : public RunningSceneTest {};

std::vector<int> Tags(const CCNode* parent) {
    std::vector<int> tags;
    for (const CCNode* child : parent->getChildren()) tags.push_back(child->getTag());
    return tags;
}

TEST_F(NodeTest, ChildrenAreFoundByTagAndOrderedByZThenArrival) {
    CCNode* parent = CCNode::create();
    parent->addChild(CCNode::create(), 1, 10);
    parent->addChild(CCNode::create(), -1, 11);
    parent->addChild(CCNode::create(), 1, 12);
    parent->addChild(CCNode::create(), 0, 10); // a second child with tag 10
    EXPECT_EQ(Tags(parent), (std::vector<int>{11, 10, 10, 12}));
    EXPECT_EQ(parent->getChildByTag(10)->getZOrder(), 0); // the first in drawing order
    EXPECT_EQ(parent->getChildByTag(99), nullptr);

    parent->getChildByTag(11)->setZOrder(5);
    EXPECT_EQ(Tags(parent), (std::vector<int>{10, 10, 12, 11}));
    parent->removeChildByTag(10);
    parent->removeChildByTag(10);
    parent->removeChildByTag(10); // none left: nothing happens
    EXPECT_EQ(Tags(parent), (std::vector<int>{12, 11}));
}

TEST_F(NodeTest, AddingAndRemovingMovesTheRunningStateAndTheReference) {
    CCNode* child = CCNode::create();
    CCNode* grandchild = CCNode::create();
    child->addChild(grandchild);
    EXPECT_FALSE(grandchild->isRunning());
    m_scene->addChild(child, 0, 3);
    EXPECT_TRUE(grandchild->isRunning());
    EXPECT_EQ(child->retainCount(), 2u); // the pool's and the scene's

    child->retain();
    m_scene->removeChild(child, false);
    EXPECT_FALSE(grandchild->isRunning());
    EXPECT_EQ(child->getParent(), nullptr);
    m_scene->removeChild(child, false); // not a child any more: nothing happens
    EXPECT_EQ(child->retainCount(), 2u);
    child->release();
}

TEST_F(NodeTest, TransformsPlaceLayersByCornerAndOthersByAnchor) {
    CCLayer* layer = CCLayer::create();
    layer->setContentSize(CCSize(100, 50));
    layer->setPosition(CCPoint(10, 20));
    m_scene->addChild(layer);
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(20, 10));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    node->setPosition(CCPoint(50, 25));
    layer->addChild(node);

    CCPoint world = node->convertToWorldSpace(CCPoint(0, 0));
    EXPECT_FLOAT_EQ(world.x, 10 + 50 - 10);
    EXPECT_FLOAT_EQ(world.y, 20 + 25 - 5);
    CCPoint back = node->convertToNodeSpace(world);
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);

    // Scaled by 2 and turned 90 degrees clockwise about its centre: the box becomes 20 wide, 40 high.
    node->setScale(2.0f);
    node->setRotation(90.0f);
    const CCRect box = node->boundingBox();
    EXPECT_NEAR(box.origin.x, 40, 1e-3);
    EXPECT_NEAR(box.origin.y, 5, 1e-3);
    EXPECT_NEAR(box.size.width, 20, 1e-3);
    EXPECT_NEAR(box.size.height, 40, 1e-3);
    world = node->convertToWorldSpace(CCPoint(0, 0)); // bottom-left corner goes to the top left
    EXPECT_NEAR(world.x, 10 + 50 - 10, 1e-3);
    EXPECT_NEAR(world.y, 20 + 25 + 20, 1e-3);

    // A layer is placed by its corner but scales about its centre.
    layer->setScale(0.5f);
    const CCPoint corner = layer->convertToWorldSpace(CCPoint(0, 0));
    EXPECT_NEAR(corner.x, 10 + 25, 1e-3);
    EXPECT_NEAR(corner.y, 20 + 12.5, 1e-3);
}

} // namespace
} // namespace cocos2d

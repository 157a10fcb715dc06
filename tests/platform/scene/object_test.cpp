// Reference counting and the autorelease pool, and the boxed values and collections that carry
// notification payloads.
#include "scene_test_support.h"

namespace cocos2d {
namespace {

// Counted bumps a counter owned by the test when it is destroyed. The test can then see exactly
// when deletion happens without touching freed memory.
class Counted : public CCObject {
public:
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    ~Counted() override { ++*m_deaths; }

private:
    int* m_deaths;
};

TEST(Object, TheLastReleaseAndTheDrainFreeTheObject) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    object->retain();
    object->autorelease();
    // new starts the count at 1 and retain makes it 2. autorelease does not change the count until
    // the pool drains.
    EXPECT_EQ(object->retainCount(), 2u);
    // Draining gives up the pool's reference, 2 → 1, so the object survives and is held only once.
    CCPoolManager::sharedPoolManager()->drain();
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(object->isSingleReference());
    // The last release takes the count to 0 and runs the destructor, which is why deaths becomes
    // 1.
    object->release();
    EXPECT_EQ(deaths, 1);
}

TEST(Object, CollectionsRetainWhatTheyHold) {
    int deaths = 0;
    auto* value = new Counted(&deaths);
    {
        auto* set = new CCSet;
        set->addObject(value);
        set->addObject(value); // once
        EXPECT_EQ(set->count(), 1);
        EXPECT_EQ(value->retainCount(), 2u);
        // The copy takes its own reference to value. Releasing the original set therefore leaves
        // the count at 2: the test's reference plus the copy's.
        CCSet* copy = set->mutableCopy();
        set->release();
        EXPECT_EQ(value->retainCount(), 2u);
        copy->release();
    }
    {
        auto* dictionary = new CCDictionary;
        dictionary->setObject(value, "key");
        // Storing the same object again under the same key leaves the count at 2, with no drop to
        // zero in between.
        dictionary->setObject(value, "key"); // replacing a value by itself keeps it alive
        EXPECT_EQ(value->retainCount(), 2u);
        dictionary->setObject(CCFloat::create(1.5f), "x");
        EXPECT_EQ(static_cast<CCFloat*>(dictionary->objectForKey("x"))->getValue(), 1.5f);
        EXPECT_EQ(dictionary->objectForKey("missing"), nullptr);
        // A non-text value read through valueForKey comes back as empty text, not null.
        EXPECT_STREQ(dictionary->valueForKey("x")->getCString(), ""); // not a text
        EXPECT_EQ(dictionary->allKeys(), (std::vector<std::string>{"key", "x"}));
        dictionary->release();
    }
    EXPECT_EQ(value->retainCount(), 1u);
    value->release();
    EXPECT_EQ(deaths, 1);
    // This drains what the create calls put in the pool, so nothing outlives the test.
    CCPoolManager::sharedPoolManager()->drain();
}

TEST(Object, TextsFormatAndReadNumbers) {
    EXPECT_STREQ(CCString::createWithFormat("%s/%d", "a", 7)->getCString(), "a/7");
    // intValue reads the leading digits "42" and stops at "abc".
    EXPECT_EQ(CCString::create("42abc")->intValue(), 42);
    EXPECT_FLOAT_EQ(CCString::create(" 0.5")->floatValue(), 0.5f);
    EXPECT_EQ(CCString::create("")->floatValue(), 0.0f);
    CCPoolManager::sharedPoolManager()->drain();
}

} // namespace
} // namespace cocos2d

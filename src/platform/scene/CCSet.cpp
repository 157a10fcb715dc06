// Sets of retained objects.
#include "CCSet.h"

namespace cocos2d {

// The copy shares the other set's members, so each gets one retain here for this set's own
// reference.
CCSet::CCSet(const CCSet& other) : CCObject(), m_set(other.m_set) {
    for (CCObject* object : m_set) object->retain();
}

CCSet::~CCSet() { removeAllObjects(); }

CCSet* CCSet::create() {
    auto* set = new CCSet;
    set->autorelease();
    return set;
}

void CCSet::addObject(CCObject* object) {
    if (!object || !m_set.insert(object).second) return;
    object->retain();
}

void CCSet::removeObject(CCObject* object) {
    if (m_set.erase(object)) object->release();
}

void CCSet::removeAllObjects() {
    std::set<CCObject*> members;
    // Swapping first leaves m_set empty before any release runs.
    members.swap(m_set);
    for (CCObject* object : members) object->release();
}

} // namespace cocos2d

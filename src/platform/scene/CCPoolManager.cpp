// The autorelease pool.
#include "CCPoolManager.h"

#include "CCObject.h"

namespace cocos2d {

CCPoolManager* CCPoolManager::sharedPoolManager() {
    static CCPoolManager manager;
    return &manager;
}

void CCPoolManager::addObject(CCObject* object) {
    // Counted so that the destructor's check can tell the object still waits here.
    ++object->m_uAutoReleaseCount;
    m_objects.push_back(object);
}

void CCPoolManager::drain() {
    std::vector<CCObject*> waiting;
    // Swapping first empties m_objects, so references that destructors hand over during the loop
    // land there for the next drain.
    waiting.swap(m_objects);
    for (CCObject* object : waiting) {
        // Lowered before the release, so if this was the last reference the destructor finds the
        // count at zero.
        --object->m_uAutoReleaseCount;
        object->release();
    }
}

} // namespace cocos2d

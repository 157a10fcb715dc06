// Reference counting.
#include "CCObject.h"

#include "CCPoolManager.h"
#include "platform/base/fatal_assert.h"

namespace cocos2d {

CCObject::~CCObject() {
    // An object still waiting would be released again by the next drain after it has been deleted.
    FATAL_ASSERT_MSG(m_uAutoReleaseCount == 0, "an object was freed while waiting in the autorelease pool");
}

void CCObject::retain() {
    // A count of zero means the object was already deleted.
    FATAL_ASSERT_MSG(m_uReference > 0, "retain of a freed object");
    ++m_uReference;
}

void CCObject::release() {
    FATAL_ASSERT_MSG(m_uReference > 0, "release of a freed object");
    // Once `delete this` runs, neither this method nor the caller may touch the object again.
    if (--m_uReference == 0) delete this;
}

CCObject* CCObject::autorelease() {
    CCPoolManager::sharedPoolManager()->addObject(this);
    return this;
}

} // namespace cocos2d

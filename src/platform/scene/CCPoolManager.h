// The autorelease pool: references handed over by CCObject::autorelease(), released together when the
// director drains the pool at the end of each tick (or a test drains it by hand).
//
// Thread: the main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace cocos2d {

class CCObject;

class CCPoolManager {
public:
    static CCPoolManager* sharedPoolManager();

    // Takes one reference of `object` (the caller's), to be released by the next drain().
    void addObject(CCObject* object);
    // Releases every reference the pool holds. References handed over while draining (by destructors)
    // wait for the next drain.
    void drain();
    // References waiting in the pool.
    std::size_t count() const { return m_objects.size(); }

private:
    std::vector<CCObject*> m_objects;
};

} // namespace cocos2d

// An unordered set of objects, as used for the touches of one event. Holds one reference to each member.
#pragma once

#include "CCObject.h"

#include <set>

namespace cocos2d {

typedef std::set<CCObject*>::iterator CCSetIterator;

class CCSet : public CCObject {
public:
    CCSet() = default;
    CCSet(const CCSet& other);
    ~CCSet() override;
    // An empty set; autoreleased.
    static CCSet* create();
    // A new set with the same members; the caller owns it (not autoreleased).
    CCSet* mutableCopy() const { return new CCSet(*this); }

    // Adding a member twice keeps one reference.
    void addObject(CCObject* object);
    void removeObject(CCObject* object);
    void removeAllObjects();
    bool containsObject(CCObject* object) const { return m_set.count(object) != 0; }
    int count() const { return static_cast<int>(m_set.size()); }
    // The first member in the set's order, or nullptr.
    CCObject* anyObject() const { return m_set.empty() ? nullptr : *m_set.begin(); }

    CCSetIterator begin() { return m_set.begin(); }
    CCSetIterator end() { return m_set.end(); }

private:
    std::set<CCObject*> m_set;
};

} // namespace cocos2d

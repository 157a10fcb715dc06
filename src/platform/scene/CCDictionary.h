// A dictionary from text keys to objects, as carried by notifications with fixed keys. Holds one
// reference to each value.
#pragma once

#include "CCObject.h"

#include <map>
#include <string>
#include <vector>

namespace cocos2d {

class CCString;

class CCDictionary : public CCObject {
public:
    ~CCDictionary() override;
    // An empty dictionary; autoreleased.
    static CCDictionary* create();

    // Replaces (and releases) any value under `key`. A null object is ignored.
    void setObject(CCObject* object, const std::string& key);
    // The value under `key`, or nullptr.
    CCObject* objectForKey(const std::string& key) const;
    // The value under `key` when it is a text; an empty text otherwise.
    const CCString* valueForKey(const std::string& key) const;
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();
    unsigned count() const { return static_cast<unsigned>(m_elements.size()); }
    // The keys in ascending order.
    std::vector<std::string> allKeys() const;

private:
    std::map<std::string, CCObject*> m_elements;
};

} // namespace cocos2d

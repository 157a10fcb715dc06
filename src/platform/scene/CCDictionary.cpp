// Dictionaries of retained objects.
#include "CCDictionary.h"

#include "CCString.h"

namespace cocos2d {

CCDictionary::~CCDictionary() { removeAllObjects(); }

CCDictionary* CCDictionary::create() {
    auto* dictionary = new CCDictionary;
    dictionary->autorelease();
    return dictionary;
}

void CCDictionary::setObject(CCObject* object, const std::string& key) {
    // A null value is never stored, so objectForKey's nullptr means the key is absent.
    if (!object) return;
    object->retain(); // before releasing an old value, which may be the same object
    auto [it, inserted] = m_elements.emplace(key, object);
    if (!inserted) {
        it->second->release();
        it->second = object;
    }
}

CCObject* CCDictionary::objectForKey(const std::string& key) const {
    const auto it = m_elements.find(key);
    return it == m_elements.end() ? nullptr : it->second;
}

const CCString* CCDictionary::valueForKey(const std::string& key) const {
    // One shared empty text stands for a missing or non-text value, so the result is never
    // nullptr.
    static const CCString empty;
    const auto* text = dynamic_cast<const CCString*>(objectForKey(key));
    return text ? text : &empty;
}

void CCDictionary::removeObjectForKey(const std::string& key) {
    const auto it = m_elements.find(key);
    if (it == m_elements.end()) return;
    CCObject* value = it->second;
    // Erased before the release, so code run by the value's destruction finds the key already
    // gone.
    m_elements.erase(it);
    value->release();
}

void CCDictionary::removeAllObjects() {
    std::map<std::string, CCObject*> elements;
    // Swapped out first so that releases, which may destroy objects that use this dictionary, find
    // it already empty.
    elements.swap(m_elements);
    for (auto& [key, value] : elements) value->release();
}

std::vector<std::string> CCDictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(m_elements.size());
    for (const auto& [key, value] : m_elements) keys.push_back(key);
    return keys;
}

} // namespace cocos2d

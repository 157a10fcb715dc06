// The scene layer's message box recorded instead of shown, for the life of a scope: each message with its
// title, in order. The handler it replaces comes back when it goes. Header only; main thread only.
#pragma once

#include "platform/scene/CCMessageBox.h"

#include <ostream>
#include <string>
#include <vector>

namespace test_support {

class MessageBoxRecorder {
public:
    struct Message {
        std::string title;
        std::string text;
        bool operator==(const Message&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Message& m) {
            return out << m.title << " | " << m.text;
        }
    };

    MessageBoxRecorder() : m_previous(cocos2d::CCSetMessageBoxHandler(record)) { messages().clear(); }
    ~MessageBoxRecorder() { cocos2d::CCSetMessageBoxHandler(m_previous); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<Message>& received() const { return messages(); }
    void clear() { messages().clear(); }

private:
    static std::vector<Message>& messages() {
        static std::vector<Message> all;
        return all;
    }
    static void record(const char* text, const char* title) {
        messages().push_back({title ? title : "", text ? text : ""});
    }

    cocos2d::MessageBoxHandler m_previous;
};

} // namespace test_support

// The engine-side notification centre: delivery order, senders, targets that are missing, and observers
// added or removed while a notification is delivered.
#include "scene_test_support.h"

#include <functional>
#include <string>

namespace cocos2d {
namespace {

class Listener : public CCObject {
public:
    Listener(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void heard(CCObject* object) {
        const auto* text = dynamic_cast<CCString*>(object);
        m_log->push_back(m_name + ":" + (text ? text->getCString() : "-"));
        if (onHeard) onHeard();
    }
    void heardOtherwise(CCObject*) { m_log->push_back(m_name + ":otherwise"); }

    std::function<void()> onHeard;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class NotificationTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (Listener* listener : {&a, &b, &c}) center->removeAllObservers(listener);
        center->removeAllObservers(nullptr);
    }
    void Observe(Listener& listener, const char* name, CCObject* sender = nullptr) {
        center->addObserver(&listener, callfuncO_selector(Listener::heard), name, sender);
    }

    CCNotificationCenter* center = CCNotificationCenter::sharedNotificationCenter();
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
};

TEST_F(NotificationTest, DeliversInRegistrationOrderToTheNamedObserversOnly) {
    Observe(b, "notificationUndo");
    Observe(a, "notificationUndo");
    Observe(c, "notificationRedo");
    Observe(a, "notificationUndo"); // twice: still once
    CCString text("x");
    center->postNotification("notificationUndo", &text);
    EXPECT_EQ(log, (std::vector<std::string>{"b:x", "a:x"}));
    EXPECT_EQ(center->observerCount("notificationUndo"), 2);
}

TEST_F(NotificationTest, ObserversWithoutTargetAreNeverCalled) {
    center->addObserver(nullptr, callfuncO_selector(Listener::heard), "notificationStateDraw", nullptr);
    Observe(a, "notificationStateDraw");
    center->postNotification("notificationStateDraw");
    EXPECT_EQ(log, (std::vector<std::string>{"a:-"}));
    EXPECT_EQ(center->observerCount("notificationStateDraw"), 2);
    center->removeObserver(nullptr, "notificationStateDraw");
    EXPECT_EQ(center->observerCount("notificationStateDraw"), 1);
}

TEST_F(NotificationTest, AnObserverWithASenderHearsOnlyThatSender) {
    CCString first("1"), second("2");
    Observe(a, "name", &first);
    Observe(b, "name");
    center->postNotification("name", &first);
    center->postNotification("name", &second);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "b:2"}));
}

TEST_F(NotificationTest, RemovalDuringDeliveryStopsLaterObserversAndAdditionsWait) {
    Observe(a, "name");
    Observe(b, "name");
    Observe(c, "name");
    a.onHeard = [this] {
        center->removeObserver(&b, "name"); // later in this delivery: not called
        center->removeObserver(&a, "name"); // itself: fine
        Observe(a, "other");
        Observe(b, "name"); // added during delivery: hears only the next post
    };
    center->postNotification("name");
    EXPECT_EQ(log, (std::vector<std::string>{"a:-", "c:-"}));
    log.clear();
    a.onHeard = nullptr;
    center->postNotification("name");
    EXPECT_EQ(log, (std::vector<std::string>{"c:-", "b:-"}));
    EXPECT_EQ(center->removeAllObservers(&c), 1);
    EXPECT_EQ(center->removeAllObservers(&c), 0);
}

// A target registers a name once: a second registration, with another selector or another sender, is
// ignored and the first one stays; other targets of the name are not affected, and after a removal the
// target registers anew. The platform centre follows the same rule (tests/platform/ui).
TEST_F(NotificationTest, ARepeatedRegistrationIsIgnored) {
    CCString poster("p"), elsewhere("e");
    Observe(a, "name", &poster);
    center->addObserver(&a, callfuncO_selector(Listener::heardOtherwise), "name", nullptr);
    Observe(a, "name", &elsewhere);
    Observe(b, "name");
    center->postNotification("name", &poster);
    center->postNotification("name", &elsewhere);
    EXPECT_EQ(log, (std::vector<std::string>{"a:p", "b:p", "b:e"}));
    EXPECT_EQ(center->observerCount("name"), 2);

    log.clear();
    center->removeObserver(&a, "name");
    center->addObserver(&a, callfuncO_selector(Listener::heardOtherwise), "name", nullptr);
    center->postNotification("name", &elsewhere);
    EXPECT_EQ(log, (std::vector<std::string>{"b:e", "a:otherwise"}));
}

} // namespace
} // namespace cocos2d

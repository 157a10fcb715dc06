// The notification centre: who receives a post and in which order, changes of the observers during a
// delivery, and posting and removing from several threads at once (run under ThreadSanitizer too).
#include "platform/ui/notification_center.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using ui::Notification;
using ui::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder) {
    NotificationCenter center;
    std::vector<std::string> calls;
    int a = 0, b = 0, c = 0, d = 0;
    const int poster1 = 0, poster2 = 0;
    auto record = [&calls](const char* who) {
        return [&calls, who](const Notification& n) { calls.push_back(who + (":" + n.name.toStdString())); };
    };
    center.addObserver(&b, "x", record("b"), &poster1);
    center.addObserver(&a, "x", record("a"));
    center.addObserver(&c, "y", record("c"));
    center.addObserver(&d, "x", record("d"), &poster2);

    struct Case {
        const char* name;
        const void* object;
        std::vector<std::string> expected;
    } cases[] = {
        {"x", &poster1, {"b:x", "a:x"}},
        {"x", &poster2, {"a:x", "d:x"}},
        {"x", nullptr, {"a:x"}},
        {"y", &poster1, {"c:y"}},
        {"z", nullptr, {}},
    };
    for (const Case& k : cases) {
        calls.clear();
        center.postNotification(k.name, k.object);
        EXPECT_EQ(calls, k.expected) << k.name;
    }
}

TEST(NotificationCenter, CarriesObjectValueAndUserInfo) {
    NotificationCenter center;
    const int poster = 0, observer = 0;
    Notification received;
    center.addObserver(&observer, "openImage", [&](const Notification& n) { received = n; });
    center.postNotification("openImage", &poster, QStringLiteral("status"),
                            {{"fileNames", QStringList{"/a.png", "/b.jpg"}}});
    EXPECT_EQ(received.name, "openImage");
    EXPECT_EQ(received.object, &poster);
    EXPECT_EQ(received.value.toString(), "status");
    EXPECT_EQ(received.userInfo.value("fileNames").toStringList(), (QStringList{"/a.png", "/b.jpg"}));
}

TEST(NotificationCenter, RemovesByObserverAndName) {
    NotificationCenter center;
    int observer = 0, other = 0;
    int calls = 0;
    center.addObserver(&observer, "x", [&](const Notification&) { ++calls; });
    center.addObserver(&observer, "y", [&](const Notification&) { ++calls; });
    center.addObserver(&observer, "y", [&](const Notification&) { ++calls; }); // twice: ignored
    center.addObserver(&other, "x", [&](const Notification&) { calls += 100; });

    center.postNotification("y");
    EXPECT_EQ(calls, 1);
    center.removeObserver(&observer, "y");
    center.postNotification("y");
    center.postNotification("x");
    EXPECT_EQ(calls, 102);
    center.removeObserver(&observer);
    center.postNotification("x");
    EXPECT_EQ(calls, 202);
    center.removeObserver(&other);
    center.postNotification("x");
    EXPECT_EQ(calls, 202);
}

// An observer registers a name once: a second registration, with another handler or another sender, is
// ignored and the first one stays; other observers of the name are not affected, and after a removal the
// observer registers anew. The scene layer's centre follows the same rule (tests/platform/scene).
TEST(NotificationCenter, ARepeatedRegistrationIsIgnored) {
    NotificationCenter center;
    int observer = 0, other = 0;
    const int poster = 0, elsewhere = 0;
    std::vector<std::string> calls;
    auto record = [&calls](const char* who) {
        return [&calls, who](const Notification&) { calls.push_back(who); };
    };
    center.addObserver(&observer, "x", record("first"), &poster);
    center.addObserver(&observer, "x", record("second"));            // another handler, any poster
    center.addObserver(&observer, "x", record("third"), &elsewhere); // another sender
    center.addObserver(&other, "x", record("other"));

    center.postNotification("x", &poster);
    center.postNotification("x", &elsewhere);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "other", "other"}));

    calls.clear();
    center.removeObserver(&observer, "x");
    center.addObserver(&observer, "x", record("anew"));
    center.postNotification("x", &elsewhere);
    EXPECT_EQ(calls, (std::vector<std::string>{"other", "anew"}));
}

// A handler that removes observers, adds one and posts again while it is being delivered to.
TEST(NotificationCenter, HandlersMayChangeObserversAndPostDuringDelivery) {
    NotificationCenter center;
    int first = 0, second = 0, third = 0, late = 0;
    std::vector<std::string> calls;
    center.addObserver(&first, "x", [&](const Notification& n) {
        calls.push_back("first " + n.value.toString().toStdString());
        if (n.value.toString() != "outer") return;
        center.removeObserver(&first);
        center.removeObserver(&second); // not yet reached in this delivery: skipped
        center.addObserver(&late, "x", [&](const Notification& m) {
            calls.push_back("late " + m.value.toString().toStdString());
        });
        center.postNotification("x", nullptr, QStringLiteral("inner"));
    });
    center.addObserver(&second, "x", [&](const Notification&) { calls.push_back("second"); });
    center.addObserver(&third, "x", [&](const Notification& n) {
        calls.push_back("third " + n.value.toString().toStdString());
    });

    center.postNotification("x", nullptr, QStringLiteral("outer"));
    const std::vector<std::string> expected = {"first outer", "third inner", "late inner", "third outer"};
    EXPECT_EQ(calls, expected);
}

TEST(NotificationCenter, DeliversOnThePostingThread) {
    NotificationCenter center;
    int observer = 0;
    std::thread::id deliveredOn;
    center.addObserver(&observer, "x",
                       [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        center.postNotification("x");
    });
    worker.join();
    EXPECT_EQ(deliveredOn, workerId);
    center.postNotification("x");
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

// A worker and the main thread post at once while a third thread keeps adding and removing observers,
// some of which remove themselves inside their delivery. The permanent observer sees every post.
TEST(NotificationCenter, ConcurrentPostsWithObserversComingAndGoing) {
    NotificationCenter center;
    constexpr int kPosts = 2000;
    int permanent = 0;
    std::atomic<int> permanentCalls{0}, transientCalls{0};
    std::atomic<bool> stop{false};
    center.addObserver(&permanent, "tick", [&](const Notification& n) {
        permanentCalls.fetch_add(1);
        EXPECT_TRUE(n.userInfo.contains("i"));
    });

    std::thread churn([&] {
        std::vector<int> transients(8);
        for (int round = 0; !stop.load(); ++round) {
            int* transient = &transients[round % transients.size()];
            center.addObserver(transient, "tick", [&center, &transientCalls, transient](const Notification&) {
                transientCalls.fetch_add(1);
                center.removeObserver(transient, "tick");
            });
            if (round % 3 == 0) center.removeObserver(&transients[(round + 4) % transients.size()]);
        }
        for (int& transient : transients) center.removeObserver(&transient);
    });
    auto poster = [&](int base) {
        for (int i = 0; i < kPosts; ++i) center.postNotification("tick", nullptr, {}, {{"i", base + i}});
    };
    std::thread worker(poster, 0);
    poster(kPosts);
    worker.join();
    stop.store(true);
    churn.join();

    EXPECT_EQ(permanentCalls.load(), 2 * kPosts);
    const int before = transientCalls.load();
    center.postNotification("tick", nullptr, {}, {{"i", -1}});
    EXPECT_EQ(transientCalls.load(), before); // every transient observer is gone
    EXPECT_EQ(permanentCalls.load(), 2 * kPosts + 1);
}

} // namespace

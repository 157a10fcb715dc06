// Acting from another thread at an exact point of a run: the running thread hands over to a second
// thread at that point and waits there until the second thread's action has returned. Tests of stops
// raised from another thread use it, so that they know where the stop arrived and ThreadSanitizer sees a
// real second thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "graph.h"
#include "graph_test_support.h"

class HandOverThread {
public:
    explicit HandOverThread(std::function<void()> action)
        : action_(std::move(action)), thread_([this] { Serve(); }) {}
    ~HandOverThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    HandOverThread(const HandOverThread&) = delete;
    HandOverThread& operator=(const HandOverThread&) = delete;

    // On the running thread: the first call runs the action on the second thread and returns after it.
    void HandOver() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (asked_) return;
        asked_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return acted_; });
    }

    bool Acted() {
        std::lock_guard<std::mutex> lock(mutex_);
        return acted_;
    }

private:
    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return asked_ || finished_; });
        if (!asked_) return;
        lock.unlock();
        action_();
        lock.lock();
        acted_ = true;
        changed_.notify_all();
    }

    std::function<void()> action_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool asked_ = false;
    bool acted_ = false;
    bool finished_ = false;
    std::thread thread_; // last: started once the members above exist
};

// While alive, counts the augmentations of every Graph<int, int, int> solved on any thread and hands
// over to `thread` right after augmentation `target` (0: never).
class HandOverAtAugmentation {
public:
    using G = Graph<int, int, int>;

    HandOverAtAugmentation(HandOverThread* thread, int target) : thread_(thread), target_(target) {
        current_ = this;
        GraphTestAccess::set_augmentation_observer<G>(&Observe);
    }
    ~HandOverAtAugmentation() {
        GraphTestAccess::set_augmentation_observer<G>(nullptr);
        current_ = nullptr;
    }
    HandOverAtAugmentation(const HandOverAtAugmentation&) = delete;
    HandOverAtAugmentation& operator=(const HandOverAtAugmentation&) = delete;

    int Count() const { return count_; }

private:
    static void Observe() {
        HandOverAtAugmentation& self = *current_;
        if (++self.count_ == self.target_ && self.thread_ != nullptr) self.thread_->HandOver();
    }

    static inline HandOverAtAugmentation* current_ = nullptr;
    HandOverThread* thread_;
    int target_;
    int count_ = 0;
};

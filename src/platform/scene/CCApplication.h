// The engine's application object: the program derives one, whose applicationDidFinishLaunching sets up
// the director and the first scene. run() calls it and then starts the director's tick, and returns; the
// platform's event loop keeps the tick going.
//
// Ownership: one instance, owned by the program (it registers itself as the shared application while it
// lives). Thread: main only.
#pragma once

namespace cocos2d {

class CCApplication {
public:
    CCApplication();
    virtual ~CCApplication();
    // The live application object, or nullptr.
    static CCApplication* sharedApplication();

    // False stops run() before the tick starts.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Seconds between ticks (the director's animation interval).
    virtual void setAnimationInterval(double interval);

    // applicationDidFinishLaunching, then the director's animation. Returns 0.
    int run();
};

} // namespace cocos2d

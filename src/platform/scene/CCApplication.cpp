// The application object.
#include "CCApplication.h"

#include "CCDirector.h"

namespace cocos2d {

namespace {
// A single pointer, so the most recently constructed application is the shared one.
CCApplication* g_application = nullptr;
}

CCApplication::CCApplication() { g_application = this; }

CCApplication::~CCApplication() {
    // Cleared only if this object is still registered, so destroying an older instance leaves a
    // newer one in place.
    if (g_application == this) g_application = nullptr;
}

CCApplication* CCApplication::sharedApplication() { return g_application; }

void CCApplication::setAnimationInterval(double interval) {
    CCDirector::sharedDirector()->setAnimationInterval(interval);
}

int CCApplication::run() {
    // run() returns 0 whether or not launching succeeded; only the start of the tick depends on
    // the result.
    if (!applicationDidFinishLaunching()) return 0;
    CCDirector::sharedDirector()->startAnimation();
    return 0;
}

} // namespace cocos2d

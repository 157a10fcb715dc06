// No exception may cross these C entry points: create catches what making the controller throws and
// answers NULL, which every later entry takes as "no instance".
#include "plugin/QuillonPluginAPI.h"

#include "plugin/QuillonController.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// The handle must be null or a pointer that createPluginQuillon returned; the cast checks nothing
// else.
QuillonController* controllerOf(void* instance) { return static_cast<QuillonController*>(instance); }

// Sends one message to a live instance: -1 for NULL, else 0.
template <typename Message> int send(void* instance, Message message) {
    QuillonController* controller = controllerOf(instance);
    // The message's own outcome is not reported: a live instance answers 0 whatever run, stop or
    // the others did.
    if (!controller) return -1;
    message(*controller);
    return 0;
}

} // namespace

extern "C" {

void* createPluginQuillon(void* hostContext, void* userData) {
    try {
        // Held in a unique_ptr until release, so a throw from the setters still deletes the
        // controller; after release the caller owns it.
        auto controller = std::make_unique<QuillonController>();
        controller->setDWContext(hostContext);
        controller->setParentView(userData);
        return controller.release();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "The cut-out plug-in could not be created: %s\n", error.what());
        return nullptr;
    }
}

// Null deletes nothing and answers -1, as the other message entries do.
int destoryPluginQuillon(void* instance) {
    if (!instance) return -1;
    // Takes back the reference that create handed out.
    const std::unique_ptr<QuillonController> owned(controllerOf(instance));
    return 0;
}

int runPluginQuillon(void* instance) {
    return send(instance, [](QuillonController& c) { c.run(); });
}

int stopPluginQuillon(void* instance) {
    return send(instance, [](QuillonController& c) { c.stop(); });
}

int undoPluginQuillon(void* instance, myeventinfo* event) {
    return send(instance, [event](QuillonController& c) { c.undo(event); });
}

int redoPluginQuillon(void* instance, myeventinfo* event) {
    return send(instance, [event](QuillonController& c) { c.redo(event); });
}

int playPluginQuillon(void* instance, myeventinfo* event) {
    return send(instance, [event](QuillonController& c) { c.play(event); });
}

int isActivePluginQuillon(void* instance) {
    QuillonController* controller = controllerOf(instance);
    // A null instance reads as active (1), unlike the id and the texts, which read 0 and NULL.
    return controller ? (controller->isActive() ? 1 : 0) : 1;
}

const char* getVersionQuillon(void* instance) {
    QuillonController* controller = controllerOf(instance);
    return controller ? controller->getPluginVersion() : nullptr;
}

DW_PLUGIN_ID getPluginIDQuillon(void* instance) {
    QuillonController* controller = controllerOf(instance);
    // 0 for a null instance; a live controller answers the id it set at construction, 3.
    return controller ? controller->getPluginID() : 0;
}

const char* getPluginNameQuillon(void* instance) {
    QuillonController* controller = controllerOf(instance);
    return controller ? controller->getPluginName() : nullptr;
}

} // extern "C"

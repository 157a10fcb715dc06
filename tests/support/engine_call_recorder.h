// The engine calls of the canvas view whose order or count matters, recorded on their way to the real
// paint document engine: the test program is linked with the linker's --wrap for each of them (see
// CMakeLists.txt), so the view's call goes through a recorder that then calls the engine.
#pragma once

#include <string>
#include <vector>

namespace engine_calls {

// The calls since the last clear(), as "name" or "name arguments" ("VLD_StopPlugin 3").
std::vector<std::string> recorded();
void clear();
// How many recorded calls start with `name`.
int count(const std::string& name);

} // namespace engine_calls

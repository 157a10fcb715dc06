// The application's host table, assembled once from its parts.
#include "ApplicationHost.h"

#include "DocumentCopy.h"

namespace shell {

const EditorHost& applicationHost() {
    static const EditorHost host = [] {
        EditorHost table;
        addBridgeFunctions(table);
        addFileUtilities(table);
        table.copyDocument = &copyDocument;
        return table;
    }();
    return host;
}

} // namespace shell

# The document store: the ".dwdb" SQLite file, its save thread and write queues, and the queries on its
# cell history, event log and layer rows.
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
target_sources(paintdoc PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CSqlStatement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CDatabase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CDatabaseStrokes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CDatabaseEvents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CDatabaseLayers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CDatabaseCodecs.cpp
)
target_link_libraries(paintdoc PUBLIC SQLite::SQLite3 Threads::Threads)

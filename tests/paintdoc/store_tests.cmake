# The document store's tests: file format, save thread, cell history, event log, layer rows.
target_sources(paintdoc_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/store_format_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/store_save_thread_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/store_strokes_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/store_events_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/store_layers_test.cpp
)

# Tests of the GL textures, render targets and image filters (through a headless GL context) and of the
# filter catalogue.
target_sources(paintdoc_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/gpu_test_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/filter_catalogue_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_filter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display_texture_test.cpp
)
target_link_libraries(paintdoc_tests PRIVATE platform_gl platform_scene)

# Tests of image decoding (through the same fixtures the imaging layer's tests write), the file helpers
# and the affine transforms.
find_package(GIF REQUIRED)
target_sources(paintdoc_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/affine_transform_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_helpers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_decode_test.cpp
)
target_include_directories(paintdoc_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(paintdoc_tests PRIVATE GIF::GIF)

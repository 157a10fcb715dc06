# Image decoding, file helpers and affine transforms.
target_sources(paintdoc PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DWAffineTransform.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileHelpers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GetImageInfo.cpp
)
# The transforms' results depend on the grouping of their sums: no fused multiply-adds.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/DWAffineTransform.cpp PROPERTIES COMPILE_OPTIONS -ffp-contract=off)
target_link_libraries(paintdoc PUBLIC platform_imaging)

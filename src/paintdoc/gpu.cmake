# GL textures and render targets, the image filter catalogue and the image filters.
target_sources(paintdoc PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/CDisplayTexture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CDWContextInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CImageFilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CImageFilterInfo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CTexture2D.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CVLImage.cpp
)
target_link_libraries(paintdoc PUBLIC platform_scene)

# Unity builds of the settled libraries and their test programs: a clean build spends most of its time
# parsing the same headers (the standard library, Qt, OpenCV, GoogleTest) once per source file. Compiled in
# batches of sixteen files, a target parses them once per batch and builds in about a third of the time. CI
# turns this on (.ci/run); a developer's build folder compiles file by file unless configured with
# -DUNITY_BUILD=ON.
#
# Only targets that are no longer growing take part. The panels, the canvas view and the application layer
# (src/editor/panels, src/shell/canvas, src/shell/application), the editor's kit, and the test programs of
# the editor, the shell and the cut-out engine compile file by file, so that a new file there whose
# file-local helper is named like another file's builds as it is. In the targets below, a file whose
# file-local names clash with a neighbour's in its batch is compiled on its own (UNITY_ALONE); a new file
# that clashes shows in the first unity build, and joins that list or renames its helper.
option(UNITY_BUILD "Compile the settled libraries in batches of source files (CI)" OFF)

set(UNITY_LIBRARIES platform_gl platform_ui platform_scene platform_imaging cutout brush paintdoc workspace
    shell editor_host
    # The test programs of those libraries and the test support libraries.
    test_support test_support_scene test_support_qt test_support_scene_window test_support_bridge
    test_support_xvfb platform_gl_tests platform_ui_tests platform_scene_tests
    platform_imaging_tests brush_tests paintdoc_tests workspace_tests)
# Files whose file-local names (anonymous namespaces, statics) clash with another file of their library.
set(UNITY_ALONE
    src/platform/scene/CCTextureCache.cpp # g_cache, as in CCShaderCache.cpp
    src/cutout/matting_refinement.cpp     # isKnown()
    src/brush/stroke_smoother.cpp         # kMaxCurvePoints
    src/paintdoc/layers/CSelectionLayer.cpp # kStartItem, kEndItem
    # Compiled into every test program as an interface source of test_support: inside a batch of a test
    # support library it would come along with the batch and define the sanitizer settings twice.
    tests/support/sanitizer_settings.cpp
    # Tests' own helpers and colour constants.
    tests/platform/imaging/encoder_test.cpp
    tests/platform/scene/sprite_test.cpp
    tests/paintdoc/canvas_background_test.cpp
    tests/paintdoc/canvas_display_test.cpp
    tests/paintdoc/canvas_strokes_test.cpp
    tests/paintdoc/canvas_undo_test.cpp
    tests/paintdoc/layer_transform_test.cpp
    tests/paintdoc/paint_layer_test.cpp
    tests/paintdoc/playback_session_test.cpp
    tests/paintdoc/playback_test.cpp
    tests/paintdoc/selection_layer_test.cpp
    tests/paintdoc/text_render_test.cpp
    tests/brush/shipped_brushes_test.cpp)

# unity_build_settled_libraries(): batches for the targets of UNITY_LIBRARIES, every file of UNITY_ALONE on
# its own.
function(unity_build_settled_libraries)
    if(NOT UNITY_BUILD)
        return()
    endif()
    set(targets)
    foreach(target ${UNITY_LIBRARIES})
        if(TARGET ${target})
            list(APPEND targets ${target})
        endif()
    endforeach()
    foreach(file ${UNITY_ALONE})
        set_property(SOURCE ${PROJECT_SOURCE_DIR}/${file} TARGET_DIRECTORY ${targets}
                     PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
    set_target_properties(${targets} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # A batch includes its files like headers, and GCC then warns of every fixture in an anonymous namespace
    # that a test derives from: a warning about headers shared between files, which these are not.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        foreach(target ${targets})
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endforeach()
    endif()
endfunction()

# Unity builds of the project's libraries and test programs: a clean build spends most of its time parsing the
# same headers (the standard library, Qt, OpenCV, GoogleTest) once per source file. Compiled in batches of
# sixteen files, a target parses them once per batch and builds in about a third of the time. The Makefile's
# build folders turn this on, for `make test` as for CI; `make test PER_FILE=1` and a folder configured by
# hand without -DUNITY_BUILD=ON compile file by file.
#
# Every target of the source tree takes part. A file whose file-local names clash with a neighbour's in its
# batch is compiled on its own (UNITY_ALONE) where renaming the helper would not make the code read better;
# a new file that clashes shows in the first unity build, and renames its helper or joins that list.
option(UNITY_BUILD "Compile the libraries and test programs in batches of source files (make, CI)" OFF)

# Files whose file-local names (anonymous namespaces, statics) clash with another file of their library.
set(UNITY_ALONE
    src/platform/scene/CCTextureCache.cpp # g_cache, as in CCShaderCache.cpp
    src/cutout/matting_refinement.cpp     # isKnown()
    src/brush/stroke_smoother.cpp         # kMaxCurvePoints
    src/paintdoc/layers/CSelectionLayer.cpp # kStartItem, kEndItem
    # Tests' own helpers and colour constants.
    tests/platform/imaging/encoder_test.cpp
    tests/platform/scene/sprite_test.cpp
    tests/paintdoc/canvas_background_test.cpp
    tests/paintdoc/canvas_display_test.cpp
    tests/paintdoc/canvas_strokes_test.cpp
    tests/paintdoc/canvas_undo_test.cpp
    tests/paintdoc/layer_transform_test.cpp
    tests/paintdoc/paint_layer_test.cpp
    tests/paintdoc/playback_test.cpp
    tests/paintdoc/selection_layer_test.cpp
    tests/paintdoc/text_render_test.cpp
    tests/brush/shipped_brushes_test.cpp
    # The window tests' colours of their own test pictures: the same names, other colours.
    tests/editor/kit_window_test.cpp
    tests/editor/panels_window_test.cpp
    tests/editor/layer_background_window_test.cpp
    # The screen test's own photo and colour tests, named like the end-to-end test's.
    tests/shell/screen_test.cpp)

# targets_below(DIR TYPES OUT): the targets defined in DIR and the folders below it whose type matches the
# regular expression TYPES (the layer check walks them too).
function(targets_below dir types out)
    get_property(defined DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    set(targets)
    foreach(target ${defined})
        get_target_property(type ${target} TYPE)
        if(type MATCHES "${types}")
            list(APPEND targets ${target})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory ${subdirectories})
        targets_below(${subdirectory} "${types}" below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# unity_build_all_targets(): batches for every target of the project, every file of UNITY_ALONE on its own.
# Called at the end of the top-level CMakeLists.txt, when every target is defined.
function(unity_build_all_targets)
    if(NOT UNITY_BUILD)
        return()
    endif()
    # The targets that compile sources.
    set(compiling "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    targets_below(${PROJECT_SOURCE_DIR} "${compiling}" targets)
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

# The project's layers, bottom to top: what each may use, its headers, and its libraries and programs.
# Every library, test program, test support library, benchmark and fuzz target of the build is named in
# exactly one row. A layer may link and include the layers that it USES and everything that those use in
# turn, never a layer above it or beside it. HEADERS are the include names of a layer's headers; a layer
# from outside the project is known by its headers in angle brackets (SYSTEM_HEADERS) and its imported
# targets (LINKS). The engines (cut-out, brush, paint document) stand on the platform alone; Qt is reached
# only by the platform's services over it, the workspace, the editor and the shell. cmake/LayerChecks.cmake
# checks every target against this table when CMake configures, and the includes again in each build.
#
#             layer           USES (and what those use)         HEADERS
project_layer(Qt              LINKS "Qt6::.*"                   SYSTEM_HEADERS "Q[A-Za-z]")
project_layer(QtWebEngine     USES Qt LINKS "Qt6::WebEngine.*"  SYSTEM_HEADERS "Qt?WebEngine")

project_layer(platform                                          HEADERS platform/base/ platform/imaging/
                                                                        platform/gl/ platform/scene/
    TARGETS platform_base platform_imaging photocutout_codecs platform_gl platform_scene test_support
            test_sanitizer_settings test_support_scene platform_imaging_tests platform_gl_tests platform_scene_tests decode_fuzz)
project_layer(platform_ui     USES platform Qt                  HEADERS platform/ui/
    TARGETS platform_ui test_support_qt test_support_xvfb test_support_scene_window platform_ui_tests)

project_layer(cutout          USES platform                     HEADERS cutout/
    TARGETS cutout cutout_tests)
project_layer(brush           USES platform                     HEADERS brush/
    TARGETS brush brush_pictures brush_tests setting_file_fuzz history_fuzz)
project_layer(paintdoc_types  USES platform                     HEADERS paintdoc/filter_param_types.h
    TARGETS paintdoc_types)
project_layer(paintdoc        USES brush paintdoc_types         HEADERS paintdoc/
    TARGETS paintdoc test_support_paintdoc test_support_engine_calls paintdoc_tests)

project_layer(workspace       USES cutout paintdoc platform_ui QtWebEngine
                                                                HEADERS workspace/
    TARGETS workspace photocutout_tutorial workspace_tests workspace_document_tests workspace_plugin_tests)

project_layer(editor_host     USES platform                     HEADERS editor/host/
    TARGETS editor_host test_support_bridge)
project_layer(editor_kit      USES editor_host platform_ui paintdoc_types
                                                                HEADERS editor/kit/
    TARGETS editor_kit test_support_editor)
project_layer(editor_panels   USES editor_kit paintdoc          HEADERS editor/panels/
    TARGETS editor_panels editor_tests playback_session_tests editor_window_tests brush_bars_window_tests
            text_panels_window_tests)

project_layer(shell           USES editor_host platform_ui      HEADERS shell/bridges/
    TARGETS shell)
project_layer(canvas_host     USES editor_panels                HEADERS shell/canvas/
    TARGETS canvas_host test_support_canvas)
project_layer(application     USES canvas_host shell workspace  HEADERS shell/application/
    TARGETS application photocutout bundle_plugin plain_plugin shell_tests console_probe canvas_services_tests
            canvas_host_tests brush_bar_canvas_tests text_panels_canvas_tests end_to_end_tests)

# The benchmarks measure any part beside its peers; none of them is part of the program.
project_layer(benchmarks      USES application
    TARGETS maxflow_bench onecut_bench matting_bench dab_bench store_bench composite_bench filters_bench
            layers_bench pane_bench canvas_bench undo_bench transform_bench export_bench text_bench
            scribble_bench launch_bench save_bench)

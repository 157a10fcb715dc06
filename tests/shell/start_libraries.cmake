# Run by CTest (cmake -D READELF=... -D PROGRAM=... -P): fails when the program itself needs a library that
# it keeps in a module of its own, opened on first use, so that its loading stays off every start:
# OpenCV's image codecs, libtiff and the web engine.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf -d ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[(libopencv_imgcodecs|libtiff|libQt6WebEngine)[^]\n]*\\]" needed "${dynamic}")
if(needed)
    message(FATAL_ERROR "${PROGRAM} needs at its start: ${needed}")
endif()

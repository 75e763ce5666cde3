# Puts a deliverable into <root>/Program with an $ORIGIN rpath, and installs it the same way.
function(veltrin_deliverable target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VELTRIN_PROGRAM_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${VELTRIN_PROGRAM_DIR}
    BUILD_RPATH "\$ORIGIN"
    INSTALL_RPATH "\$ORIGIN")
  install(TARGETS ${target} RUNTIME DESTINATION Program LIBRARY DESTINATION Program)
endfunction()

# Test code is glue around the code under test, which keeps its build type's flags: compiled
# without optimisation it builds in about two thirds of the time, and without debug
# information in two thirds of that again (a failing check names its own file and line; a
# debugger wants the Debug build, which keeps it).
function(veltrin_test_code target)
  target_compile_options(${target} PRIVATE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>"
    "$<$<CONFIG:RelWithDebInfo>:-g0>")
endfunction()

# Test code with the header that the test support library precompiles and the folders a
# test reads.
function(veltrin_test_target target)
  veltrin_test_code(${target})
  target_precompile_headers(${target} REUSE_FROM veltrin_testsupport)
  target_compile_definitions(${target} PRIVATE
    VELTRIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELTRIN_ROOT_DIR="${VELTRIN_ROOT}")
endfunction()

# A GoogleTest binary registered with CTest. Every test gets a time-out; tests that talk
# to threads, ptys or servers pass a shorter or longer one through TIMEOUT.
function(veltrin_test target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 60)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE veltrin_testsupport ${ARG_LIBS})
  veltrin_test_target(${target})
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A helper that several test programs share, compiled once, as they are compiled.
function(veltrin_test_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_link_libraries(${target} PUBLIC veltrin_testsupport ${ARG_LIBS})
  veltrin_test_target(${target})
endfunction()

# The Qt Widgets and standard headers that most translation units spend their compile time
# on, parsed once a target instead of once a file. Test programs all reuse the one that the
# test support library makes (their flags match it); a library makes its own.
set(VELTRIN_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <limits>
  <map> <memory> <mutex> <optional> <string> <thread> <utility> <vector>
  <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QByteArray> <QtCore/QFile>
  <QtCore/QDir> <QtCore/QFileInfo> <QtCore/QTimer> <QtCore/QPointer>
  <QtGui/QColor> <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QImage> <QtGui/QPainter>
  <QtGui/QPixmap> <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QDialog>)

function(veltrin_precompile target)
  target_precompile_headers(${target} PRIVATE ${VELTRIN_PCH_HEADERS} ${ARGN})
endfunction()

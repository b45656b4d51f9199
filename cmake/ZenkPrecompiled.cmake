# Precompiled headers for the targets that take in the same large headers file after file:
# the window's library (Qt Widgets), the QTest programs (Qt Test and Widgets) and the
# GoogleTest programs (gtest and the standard library). Each QTest or GoogleTest program
# reuses one header precompiled by a small host target of its kind, built with the same
# flags and Qt modules, so the headers are compiled once per build tree instead of once
# per program; CMake builds them with -Winvalid-pch, so a header left unused for a flag
# that differs says so. -DZENK_PCH=OFF builds without them.
option(ZENK_PCH "Precompile the Qt and GoogleTest headers" ON)

set(ZENK_PCH_STD_HEADERS
  <algorithm> <chrono> <cmath> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <optional> <set> <sstream> <string> <vector>)

# The Qt headers most of the window's files and its tests take in (not Qt's whole module
# headers, which would make a far larger header for little more).
set(ZENK_PCH_QT_HEADERS
  <QApplication> <QCheckBox> <QComboBox> <QDateEdit> <QDialog> <QDir> <QFile> <QFileInfo>
  <QLabel> <QLineEdit> <QListWidget> <QMainWindow> <QMenu> <QMessageBox> <QPainter>
  <QPrinter> <QPushButton> <QSettings> <QSpinBox> <QStatusBar> <QString> <QTableWidget>
  <QTimer> <QVBoxLayout>)

# The host of one kind's header: a target with a source of its own that does nothing.
function(zenk_pch_host kind host)
  set(source ${CMAKE_BINARY_DIR}/zenk_pch/${host}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiled only for its precompiled header.\nint main() { return 0; }\n")
  endif()
  if(kind STREQUAL "gtest")
    # No Qt: the programs are position-dependent, as an object library is.
    add_library(${host} OBJECT ${source})
    target_link_libraries(${host} PRIVATE GTest::gtest)
    target_precompile_headers(${host} PRIVATE <gtest/gtest.h> ${ZENK_PCH_STD_HEADERS})
  else()
    # Qt adds -fPIC and its modules' definitions to whatever links it; the header must be
    # built as the programs are, so its host is a program linked as they are.
    add_executable(${host} ${source})
    target_link_libraries(${host} PRIVATE zenk_ui Qt6::Test)
    set_target_properties(${host} PROPERTIES AUTOMOC OFF)
    target_precompile_headers(${host} PRIVATE <QtTest> ${ZENK_PCH_QT_HEADERS} ${ZENK_PCH_STD_HEADERS})
  endif()
endfunction()

# zenk_precompile(gtest|qtest TARGET...): TARGETs reuse the precompiled header of their kind.
function(zenk_precompile kind)
  if(NOT ZENK_PCH)
    return()
  endif()
  set(host zenk_pch_${kind})
  if(kind STREQUAL "qtest")
    # Qt Test defines the test's build and source folders, which its header reads: one
    # host for each folder of tests.
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(host zenk_pch_qtest_${folder})
  endif()
  if(NOT TARGET ${host})
    zenk_pch_host(${kind} ${host})
  endif()
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()

# zenk_precompile_qt_library(TARGET): a Qt Widgets library's own precompiled header.
function(zenk_precompile_qt_library target)
  if(ZENK_PCH)
    target_precompile_headers(${target} PRIVATE ${ZENK_PCH_QT_HEADERS} ${ZENK_PCH_STD_HEADERS})
  endif()
endfunction()

# vesk_qtest(NAME name SOURCES ... [LIBS ...] LABELS unit|integration|e2e|gui [TIMEOUT s]
#            [XVFB | RUNNER script] [ENV VAR=value ...])
# Builds one QtTest program against the program's library and registers it with CTest.
# Widgets run on the offscreen platform; XVFB runs the program under a virtual X server
# (QtWebEngine, screenshots, whole-program tests) with the xcb platform; RUNNER runs it through
# a script that provides an X server of its own (and whatever else it starts there), also on xcb.
find_package(Qt5 5.15 REQUIRED COMPONENTS Test)

# The Qt, QtTest and standard headers nearly every QtTest program includes, compiled once for
# all of them and reused by each (a test's own defines and include folders do not change them).
if(NOT TARGET vesk_qtest_pch)
  add_library(vesk_qtest_leak_suppressions OBJECT EXCLUDE_FROM_ALL
              ${CMAKE_CURRENT_LIST_DIR}/QtTestLeakSuppressions.cpp)
  add_library(vesk_qtest_pch OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/PchAnchor.cpp)
  target_link_libraries(vesk_qtest_pch PRIVATE VeskProCore Qt5::Test)
  vesk_test_code(vesk_qtest_pch)
  target_precompile_headers(vesk_qtest_pch PRIVATE
      <QTest> <QSignalSpy> <QApplication> <QCoreApplication> <QObject> <QString> <QStringList>
      <QByteArray> <QVariant> <QDir> <QFile> <QFileInfo> <QTemporaryDir> <QWidget> <QDialog>
      <QLabel> <QPushButton> <QLineEdit> <QCheckBox> <QImage> <QPainter> <QPixmap> <QTimer>
      <QMouseEvent> <QAbstractItemView> <QDateTime> <QPointer>
      <functional> <map> <memory> <mutex> <string> <thread> <vector>)
endif()

function(vesk_qtest)
  cmake_parse_arguments(T "XVFB" "NAME;TIMEOUT;RUNNER" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES} $<TARGET_OBJECTS:vesk_qtest_leak_suppressions>)
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
  # The program's library first: what it already holds is taken from it, never linked twice.
  target_link_libraries(${T_NAME} PRIVATE VeskProCore ${T_LIBS} Qt5::Test)
  target_link_options(${T_NAME} PRIVATE -Wl,--as-needed)
  target_precompile_headers(${T_NAME} REUSE_FROM vesk_qtest_pch)
  vesk_test_code(${T_NAME})
  # The sound library, loaded beside the program's library when a test first makes a sound.
  if(TARGET VeskProSound)
    add_dependencies(${T_NAME} VeskProSound)
  endif()
  vesk_warnings(${T_NAME})
  if(T_XVFB OR T_RUNNER)
    if(T_RUNNER)
      add_test(NAME ${T_NAME} COMMAND ${T_RUNNER} $<TARGET_FILE:${T_NAME}>)
    else()
      add_test(NAME ${T_NAME}
               COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${T_NAME}>)
    endif()
    set(_platform QT_QPA_PLATFORM=xcb)
    # The xcb plugin's keyboard library reads its strings correctly but trips ASan's strict
    # string checks: programs on X run without that one check unless the test says otherwise.
    if(NOT "${T_ENV}" MATCHES "ASAN_OPTIONS=")
      string(APPEND _platform ";ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=0")
    endif()
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(_platform QT_QPA_PLATFORM=offscreen)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${_platform};${T_ENV}")
  # A test that names no zone runs without the caller's TZ: with devcloud it then takes the
  # fixture's fixed noon zone (DevCloudFixture), otherwise the machine's zone.
  if(NOT "${T_ENV}" MATCHES "(^|;)TZ=")
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT_MODIFICATION "TZ=unset:")
  endif()
endfunction()

# Checks the dynamic symbol table of libZRLogic.so against the event headers: every exported
# event class (marked ZRLOGIC_API) exports its four members, no internal event exports any.
# cmake -DLIB=<libZRLogic.so> -DNM=<nm> -DHEADERS_DIR=<logic source folder> -P CheckEventExports.cmake
if(NOT LIB OR NOT NM OR NOT HEADERS_DIR)
  message(FATAL_ERROR "LIB, NM and HEADERS_DIR must be given")
endif()
execute_process(COMMAND ${NM} -D --defined-only -C ${LIB}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIB}")
endif()
set(symbols "\n${symbols}\n")

set(classes)
foreach(header UserManagerEvents DeviceManagerEvents RecordManagerEvents AlarmManagerEvents
               PushManagerEvents VideoPlayerEvents MonitorManagerEvents)
  file(STRINGS ${HEADERS_DIR}/${header}.h lines REGEX "^class ZRLOGIC_API [A-Za-z0-9_]+ : public")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^class ZRLOGIC_API ([A-Za-z0-9_]+) .*" "\\1" name "${line}")
    list(APPEND classes ${name})
  endforeach()
endforeach()
list(LENGTH classes count)
if(NOT count EQUAL 112)
  message(FATAL_ERROR "expected 112 exported event classes in the headers, found ${count}")
endif()

set(failed FALSE)
foreach(name IN LISTS classes)
  foreach(member " ZRLogic::${name}::${name}()\n"
                 " ZRLogic::${name}::${name}(ZRLogic::${name} const&)\n"
                 " ZRLogic::${name}::operator=(ZRLogic::${name} const&)\n"
                 " ZRLogic::${name}::~${name}()\n")
    string(FIND "${symbols}" "${member}" pos)
    if(pos EQUAL -1)
      string(STRIP "${member}" shown)
      message(SEND_ERROR "not exported: ${shown}")
      set(failed TRUE)
    endif()
  endforeach()
endforeach()
string(FIND "${symbols}" "ZRLogic::InternalNotify" pos)
if(NOT pos EQUAL -1)
  message(SEND_ERROR "an internal event is exported")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "event export check of ${LIB} failed")
endif()
message(STATUS "event export check of ${LIB} passed: ${count} classes")

# Every event class of the managers, the internal events and the event factory.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/UserManagerEvents.cpp
     ${CMAKE_CURRENT_LIST_DIR}/DeviceManagerEvents.cpp
     ${CMAKE_CURRENT_LIST_DIR}/RecordManagerEvents.cpp
     ${CMAKE_CURRENT_LIST_DIR}/AlarmManagerEvents.cpp
     ${CMAKE_CURRENT_LIST_DIR}/PushManagerEvents.cpp
     ${CMAKE_CURRENT_LIST_DIR}/VideoPlayerEvents.cpp
     ${CMAKE_CURRENT_LIST_DIR}/MonitorManagerEvents.cpp
     ${CMAKE_CURRENT_LIST_DIR}/InternalEvents.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ZRLogicEventFactory.cpp)

# Logic core: the exported singleton, the implementation object with the bus, the message
# and event base, the manager base template and the seven managers.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/ZRLogic.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ZRLogicImpl.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ZRLogicEvent.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ZRLogicMsg.cpp
     ${CMAKE_CURRENT_LIST_DIR}/IZRLogicObserver.cpp
     ${CMAKE_CURRENT_LIST_DIR}/UserManager/UserManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/DeviceManager/DeviceManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/RecordManager/RecordManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/AlarmManager/AlarmManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/PushManager/PushManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/VideoPlayer/VideoPlayer.cpp
     ${CMAKE_CURRENT_LIST_DIR}/MonitorManager/MonitorManager.cpp)
list(APPEND ZRLOGIC_LIBS vtl zropensdk)

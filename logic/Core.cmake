# Logic core: the exported singleton, the implementation object with the bus, the message
# and event base, and the manager base template.
# Each manager folder lists its own sources in <Folder>/<Folder>.cmake.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/ZRLogic.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ZRLogicImpl.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ZRLogicEvent.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ZRLogicMsg.cpp
     ${CMAKE_CURRENT_LIST_DIR}/IZRLogicObserver.cpp
     ${CMAKE_CURRENT_LIST_DIR}/PageBounds.cpp)
list(APPEND ZRLOGIC_LIBS vtl zropensdk_headers)

# The PushManager and its helpers.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/PushManager.cpp)

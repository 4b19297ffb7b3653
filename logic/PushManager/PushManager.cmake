# The PushManager and its helpers, over the push client (cpm) and the REST client.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/PushManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/PushManagerPosters.cpp
     ${CMAKE_CURRENT_LIST_DIR}/PushConfigRequest.cpp
     ${CMAKE_CURRENT_LIST_DIR}/PushMessageParser.cpp
     ${CMAKE_CURRENT_LIST_DIR}/PushParameterBlock.cpp
     ${CMAKE_CURRENT_LIST_DIR}/PushRestartBackoff.cpp
     ${CMAKE_CURRENT_LIST_DIR}/PushRestartTimer.cpp)
list(APPEND ZRLOGIC_LIBS cpm tamrix vtl)

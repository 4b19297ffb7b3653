# The UserManager and its helpers.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/UserManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/UserManagerLogin.cpp
     ${CMAKE_CURRENT_LIST_DIR}/UserManagerData.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ServerConfig.cpp
     ${CMAKE_CURRENT_LIST_DIR}/PreLoginIdentity.cpp
     ${CMAKE_CURRENT_LIST_DIR}/TransmitPolicy.cpp
     ${CMAKE_CURRENT_LIST_DIR}/TransmitWaiting.cpp
     ${CMAKE_CURRENT_LIST_DIR}/UserDataMapping.cpp)
list(APPEND ZRLOGIC_LIBS tamrix zrsecurity zropensdk_headers)

# The DeviceManager and its helpers.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/DeviceManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/DeviceManagerRequests.cpp
     ${CMAKE_CURRENT_LIST_DIR}/OrganizationCacheWriter.cpp
     ${CMAKE_CURRENT_LIST_DIR}/OrganizationLoader.cpp)
list(APPEND ZRLOGIC_LIBS tamrix vtl)

# Device and organisation data: channel and department records, the in-memory organisation
# tree and the three SQLite caches.
find_package(SQLite3 REQUIRED)

list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/ChannelInfo.cpp
     ${CMAKE_CURRENT_LIST_DIR}/OrganizationManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/DevicePasswordCipher.cpp
     ${CMAKE_CURRENT_LIST_DIR}/CorpTableName.cpp
     ${CMAKE_CURRENT_LIST_DIR}/SqliteCacheFile.cpp
     ${CMAKE_CURRENT_LIST_DIR}/DBDevInfoCache.cpp
     ${CMAKE_CURRENT_LIST_DIR}/DBOrgDevCache.cpp
     ${CMAKE_CURRENT_LIST_DIR}/DBOrgInfoCache.cpp)
list(APPEND ZRLOGIC_LIBS SQLite::SQLite3 zrsecurity vtl)

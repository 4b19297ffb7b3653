# The RecordManager and its helpers.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/RecordManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/CloudMonthWalk.cpp
     ${CMAKE_CURRENT_LIST_DIR}/CloudRecordPaging.cpp)
list(APPEND ZRLOGIC_LIBS tamrix vtl)

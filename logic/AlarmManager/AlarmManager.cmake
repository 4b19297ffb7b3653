# The AlarmManager and its helpers.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/AlarmManager.cpp
     ${CMAKE_CURRENT_LIST_DIR}/AlarmIdBatches.cpp)
list(APPEND ZRLOGIC_LIBS tamrix vtl)

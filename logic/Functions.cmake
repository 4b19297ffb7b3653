# Static string helpers of the logic library (paths, lists, time texts).
list(APPEND ZRLOGIC_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ZRLogicFunctions.cpp)
list(APPEND ZRLOGIC_LIBS vtl)

# The REST request function and its result codes, over the REST client library.
list(APPEND ZRLOGIC_SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZRLogicCommon.cpp)
list(APPEND ZRLOGIC_LIBS tamrix vtl)

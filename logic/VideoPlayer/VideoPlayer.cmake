# The VideoPlayer and its helpers: the media SDK seam with its default on zropensdk, the
# result-code tables and the callback gate.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/VideoPlayer.cpp
     ${CMAKE_CURRENT_LIST_DIR}/VideoPlayerCapture.cpp
     ${CMAKE_CURRENT_LIST_DIR}/VideoPlayerCallbacks.cpp
     ${CMAKE_CURRENT_LIST_DIR}/VideoResultCodes.cpp
     ${CMAKE_CURRENT_LIST_DIR}/CallbackGate.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ZROpenMediaPlayer.cpp
     ${CMAKE_CURRENT_LIST_DIR}/ZROpenMediaSdk.cpp)
list(APPEND ZRLOGIC_LIBS zropensdk zrsecurity)

# The VideoPlayer and its helpers: the media SDK seam with its default on zropensdk (in the media
# module, libZRMedia.so, loaded when media is first needed), the result-code tables and the
# callback gate.
list(APPEND ZRLOGIC_SOURCES
     ${CMAKE_CURRENT_LIST_DIR}/VideoPlayer.cpp
     ${CMAKE_CURRENT_LIST_DIR}/VideoPlayerCapture.cpp
     ${CMAKE_CURRENT_LIST_DIR}/VideoPlayerCallbacks.cpp
     ${CMAKE_CURRENT_LIST_DIR}/VideoResultCodes.cpp
     ${CMAKE_CURRENT_LIST_DIR}/CallbackGate.cpp
     ${CMAKE_CURRENT_LIST_DIR}/MediaModule.cpp
     ${CMAKE_CURRENT_LIST_DIR}/DeferredMediaSdk.cpp)
list(APPEND ZRLOGIC_LIBS zropensdk_headers zrsecurity ${CMAKE_DL_LIBS})
# The media module's own sources (logic/CMakeLists.txt makes the module).
set(ZRMEDIA_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ZROpenMediaPlayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ZROpenMediaSdk.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MediaModuleEntry.cpp)

# vesk_autogen_follows_sources(target)
# Makes the target's moc/uic step run again whenever its list of sources changes.
#
# With Ninja, the step reruns only when a file of its previous run changed; a header that a
# merge adds (picked up by a CONFIGURE_DEPENDS glob, so no CMakeLists.txt changes) is not one of
# them, and its Q_OBJECT class would stay without moc ("undefined reference to vtable").
# At configure time the source list is compared with the one of the last configure; when it
# differs, the step's stamp is removed, so the build that follows runs it.
function(vesk_autogen_follows_sources target)
  get_target_property(_sources ${target} SOURCES)
  string(SHA1 _hash "${_sources}")
  set(_hash_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen_sources.sha1)
  set(_old "")
  if(EXISTS ${_hash_file})
    file(READ ${_hash_file} _old)
  endif()
  if(NOT _old STREQUAL _hash)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${_hash_file} "${_hash}")
  endif()
endfunction()

# cmake -DDEST=folder -DINPUTS=a|b|c [-DPATTERNS=*.css|*.qss] -P SyncFolder.cmake
# Copies the input files that changed into DEST. With PATTERNS, DEST then holds exactly the
# inputs among the files matching them: files no input names any more are removed, so a file
# deleted from the sources does not live on beside the program. Without PATTERNS nothing is
# removed.
cmake_minimum_required(VERSION 3.20)  # script mode: today's policies (IN_LIST)
string(REPLACE "|" ";" _inputs "${INPUTS}")
string(REPLACE "|" ";" _patterns "${PATTERNS}")
file(MAKE_DIRECTORY "${DEST}")
set(_names "")
foreach(_file IN LISTS _inputs)
  get_filename_component(_name "${_file}" NAME)
  list(APPEND _names "${_name}")
  file(COPY_FILE "${_file}" "${DEST}/${_name}" ONLY_IF_DIFFERENT)
endforeach()
if(_patterns)
  set(_globs "")
  foreach(_p IN LISTS _patterns)
    list(APPEND _globs "${DEST}/${_p}")
  endforeach()
  file(GLOB _present LIST_DIRECTORIES false ${_globs})
  foreach(_file IN LISTS _present)
    get_filename_component(_name "${_file}" NAME)
    if(NOT _name IN_LIST _names)
      file(REMOVE "${_file}")
    endif()
  endforeach()
endif()

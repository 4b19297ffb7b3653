# cmake -DOUTPUT=file -DINPUTS=a|b|c -P ConcatFiles.cmake
# Joins the input files, in the order given, into OUTPUT; each starts with a comment naming it.
# The output is replaced only when its text changes.
cmake_minimum_required(VERSION 3.20)  # script mode: today's policies (IN_LIST)
string(REPLACE "|" ";" _inputs "${INPUTS}")
set(_text "")
foreach(_file IN LISTS _inputs)
  file(READ "${_file}" _content)
  get_filename_component(_name "${_file}" NAME)
  string(APPEND _text "/* ---- ${_name} ---- */\n${_content}\n")
endforeach()
get_filename_component(_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${_dir}")
file(WRITE "${OUTPUT}.tmp" "${_text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

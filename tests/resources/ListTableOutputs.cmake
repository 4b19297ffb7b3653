# cmake -DMODULE=resources/cmake/TableOutputs.cmake -DTABLES=a.json|b.json -P ListTableOutputs.cmake
# Reads the tables in the order given, as the build does, and prints one line per table:
# "<table name>: files <f1,f2,...>; skipped <p1,...>".
cmake_minimum_required(VERSION 3.20)  # script mode: today's policies (IN_LIST)
include(${MODULE})
string(REPLACE "|" ";" _tables "${TABLES}")
foreach(_table IN LISTS _tables)
  vesk_table_outputs(${_table} _files _skipped)
  get_filename_component(_name ${_table} NAME)
  string(REPLACE ";" "," _files "${_files}")
  string(REPLACE ";" "," _skipped "${_skipped}")
  message("${_name}: files ${_files}; skipped ${_skipped}")
endforeach()

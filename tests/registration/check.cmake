# Configures the registration project (PROJECT_DIR) in WORK and checks what it made. CASE=ordered:
# the generated source calls the row functions by ORDER, with the unbuilt backend's words in its
# place, and the host links each built backend. CASE=twice: the configuration fails, naming the
# backend registered twice.
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX} -DHOST_BACKEND_CMAKE=${HOST_BACKEND_CMAKE} -DCASE=${CASE}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

if(CASE STREQUAL "twice")
  if(result EQUAL 0 OR NOT output MATCHES "early is registered twice")
    message(FATAL_ERROR "a second registration of early was not refused:\n${output}")
  endif()
  return()
endif()

if(NOT result EQUAL 0)
  message(FATAL_ERROR "the project did not configure:\n${output}")
endif()
file(READ ${WORK}/backend_rows.cpp generated)
set(expected
"void AddBackendRows(BackendTables& tables) {
  AddBackendRows_early(tables);
  tables.unbuilt.push_back(
      {UnbuiltBackend::Kind::kDesktop, \"missing\", \"built without \\\"libmissing\\\"\"});
  tables.unbuilt.push_back(
      {UnbuiltBackend::Kind::kSink, \"missing\", \"built without \\\"libmissing\\\"\"});
  AddBackendRows_middle(tables);
  AddBackendRows_late(tables);
}
")
string(FIND "${generated}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the generated calls are not in ORDER; expected\n${expected}\ngot\n${generated}")
endif()
foreach(name early middle late)
  if(NOT generated MATCHES "void AddBackendRows_${name}\\(BackendTables& tables\\);")
    message(FATAL_ERROR "AddBackendRows_${name} is not declared:\n${generated}")
  endif()
endforeach()
file(READ ${WORK}/linked.txt linked)
if(NOT linked STREQUAL "backend_early;backend_middle;backend_late")
  message(FATAL_ERROR "the host links '${linked}', not the three built backends in order")
endif()

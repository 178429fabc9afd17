# Builds the WebAssembly core for the page (cmake -P, from the host build):
# configures build/wasm with the "wasm" preset the first time, then builds it.
# Debian's emscripten optimizer needs NODE_PATH.
set(ENV{NODE_PATH} "/usr/share/nodejs")
if(NOT EXISTS "${SOURCE_DIR}/build/wasm/build.ninja")
  execute_process(COMMAND "${CMAKE_COMMAND}" --preset wasm
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring the WebAssembly core failed")
  endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${SOURCE_DIR}/build/wasm" -j 4
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the WebAssembly core failed")
endif()

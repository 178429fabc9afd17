# nlohmann/json is header-only. For the WebAssembly build we may not put
# /usr/include on em++'s include path (it would pull in glibc headers), so a
# folder holding only a link to the nlohmann headers stands in for it.
find_path(NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(QUORVIAL_JSON_INCLUDE "${CMAKE_BINARY_DIR}/sysdeps")
file(MAKE_DIRECTORY "${QUORVIAL_JSON_INCLUDE}")
if(NOT EXISTS "${QUORVIAL_JSON_INCLUDE}/nlohmann")
  file(CREATE_LINK "${NLOHMANN_JSON_DIR}/nlohmann" "${QUORVIAL_JSON_INCLUDE}/nlohmann" SYMBOLIC)
endif()
add_library(quorvial_json INTERFACE)
target_include_directories(quorvial_json SYSTEM INTERFACE "${QUORVIAL_JSON_INCLUDE}")

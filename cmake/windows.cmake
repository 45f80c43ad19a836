# The Windows build: Halyard.exe from the same sources, cross-compiled with
# mingw-w64 (cmake/mingw-w64.cmake). Included by the top CMakeLists.txt in place
# of the Linux dependency look-ups; it defines the same targets from what Windows
# has, so the rest of the build reads alike on both systems.
#
# - HTTP server: cpp-httplib compiled from its source, as on Linux (the top CMakeLists.txt).
# - JSON: Debian's nlohmann-json header, which is header-only.
# - HTTPS client and SHA-256: the system's WinHTTP and BCrypt (src/platform).

# Host headers may not join the cross compiler's include path wholesale (glibc's
# would shadow mingw's), so the JSON headers are reached through a folder of their own.
set(HALYARD_HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${HALYARD_HOST_INCLUDE})
if(NOT EXISTS /usr/include/nlohmann/json.hpp)
  message(FATAL_ERROR "/usr/include/nlohmann/json.hpp is missing: run `make deps` (scripts/install-deps.sh)")
endif()
file(CREATE_LINK /usr/include/nlohmann ${HALYARD_HOST_INCLUDE}/nlohmann SYMBOLIC)

# Windows 10 is the oldest system we serve; httplib needs Vista's API at least.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)

target_link_libraries(halyard_httplib PUBLIC ws2_32)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${HALYARD_HOST_INCLUDE})

set(HALYARD_SYSTEM_LIBS winhttp bcrypt iphlpapi ws2_32)

# Runs on a clean Windows 10/11 without extra DLLs: libgcc, libstdc++ and
# winpthread linked in.
add_link_options(-static -static-libgcc -static-libstdc++)

# The web files are embedded by a tool that runs here, on the build machine.
find_program(HALYARD_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(HALYARD_EMBED_WEB ${CMAKE_BINARY_DIR}/host/embed_web)
add_custom_command(
  OUTPUT ${HALYARD_EMBED_WEB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${HALYARD_HOST_CXX} -std=c++20 -O1 -o ${HALYARD_EMBED_WEB} ${CMAKE_SOURCE_DIR}/tools/embed_web.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/embed_web.cpp
  COMMENT "Building embed_web for the build machine"
  VERBATIM)
add_custom_target(embed_web DEPENDS ${HALYARD_EMBED_WEB})

# The test suites, when ctest runs them here, run under Wine with a prefix of the
# build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine)

# What the Windows build (the root project configured with mingw-w64.cmake)
# needs beyond the Linux one, so that every module's own list builds as it is:
# the libraries come from cross/deps under the names the Linux build finds on
# the system, GoogleTest is built from source with this compiler, and every
# program links statically.

# The static libraries: cross/deps prints their prefix, building them the
# first time on this machine.
set(VEMLO_MINGW_PREFIX "" CACHE PATH "Prefix of the Windows libraries (cross/deps prints it)")
if(NOT VEMLO_MINGW_PREFIX)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/cross/deps
    OUTPUT_VARIABLE prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cross/deps could not build the Windows libraries")
  endif()
  set(VEMLO_MINGW_PREFIX ${prefix} CACHE PATH "Prefix of the Windows libraries (cross/deps prints it)" FORCE)
endif()
if(NOT EXISTS ${VEMLO_MINGW_PREFIX}/lib/pkgconfig/libcurl.pc)
  message(FATAL_ERROR "${VEMLO_MINGW_PREFIX} holds no Windows libraries: run cross/deps")
endif()
# pkg_check_modules remembers what it found: a build folder moved to another
# prefix must look again.
if(NOT VEMLO_MINGW_PREFIX STREQUAL VEMLO_MINGW_PREFIX_FOUND)
  get_cmake_property(cached CACHE_VARIABLES)
  foreach(var IN LISTS cached)
    if(var MATCHES "^(__pkg_config_checked_|pkgcfg_lib_)")
      unset(${var} CACHE)
    endif()
  endforeach()
  set(VEMLO_MINGW_PREFIX_FOUND ${VEMLO_MINGW_PREFIX} CACHE INTERNAL "")
endif()
# Only the prefix's pkg-config files, never the build machine's; the
# libraries they name are searched there as well as in MinGW's own root.
set(ENV{PKG_CONFIG_LIBDIR} ${VEMLO_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
list(APPEND CMAKE_FIND_ROOT_PATH ${VEMLO_MINGW_PREFIX})

# The same name as FindCURL gives on Linux.
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET GLOBAL libcurl)
add_library(CURL::libcurl ALIAS PkgConfig::LIBCURL)

# RapidJSON is header-only: a folder that holds nothing else keeps the build
# machine's other headers out of the Windows build.
set(VEMLO_RAPIDJSON_SOURCE /usr/include/rapidjson CACHE PATH "RapidJSON headers (Debian package rapidjson-dev)")
if(NOT EXISTS ${VEMLO_RAPIDJSON_SOURCE}/document.h)
  message(FATAL_ERROR "RapidJSON headers not found in ${VEMLO_RAPIDJSON_SOURCE} (Debian: rapidjson-dev)")
endif()
set(RAPIDJSON_INCLUDE ${PROJECT_BINARY_DIR}/rapidjson-only)
file(MAKE_DIRECTORY ${RAPIDJSON_INCLUDE})
file(CREATE_LINK ${VEMLO_RAPIDJSON_SOURCE} ${RAPIDJSON_INCLUDE}/rapidjson SYMBOLIC)

# One self-contained .exe each: no MinGW runtime DLLs to find under Wine or on
# a user's machine. Wide-character Windows calls throughout.
add_link_options(-static)
add_compile_definitions(UNICODE _UNICODE)

# GoogleTest from Debian's source package, built with this compiler; its list
# names the same GTest:: targets as the installed package on Linux.
set(VEMLO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
if(NOT EXISTS ${VEMLO_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${VEMLO_GTEST_SOURCE} (Debian: googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VEMLO_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The page: the Linux build's npm step writes ui/dist; the Windows build embeds
# those files and runs no npm of its own.
set(VEMLO_UI_INDEX ${PROJECT_SOURCE_DIR}/ui/dist/index.html)
set(VEMLO_UI_RENDERER ${PROJECT_SOURCE_DIR}/ui/dist/renderer.js)
if(NOT EXISTS ${VEMLO_UI_INDEX} OR NOT EXISTS ${VEMLO_UI_RENDERER})
  message(FATAL_ERROR "the page is not built (ui/dist): run scripts/build first")
endif()

# GCC 12's <typeinfo> defines type_info::operator== inline in C++23 while its
# static libstdc++ still carries its own out-of-line copy (fixed in GCC 13):
# an unoptimised object that calls it out of line makes the static link fail
# with a duplicate definition. Debug builds optimise for debugging instead,
# which inlines that call; other configurations already do.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<CONFIG:Debug>:-Og>)
endif()

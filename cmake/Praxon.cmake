# Build conventions shared by every folder.

include(GNUInstallDirs)

# Flags for everything that we compile, library, tests and tools alike.
add_library(praxon_options INTERFACE)
target_compile_options(praxon_options INTERFACE
  -Wall -Wextra -Werror -Wno-psabi
  -ffp-contract=off -fno-fast-math
  $<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  target_compile_options(praxon_options INTERFACE -march=x86-64-v3)
endif()
target_include_directories(praxon_options INTERFACE ${PROJECT_SOURCE_DIR})

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order.
function(praxon_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# praxon_component(<name> SOURCES ... [DEPENDS ...])
# One folder's share of libpraxoncore.so. Every component is a static archive of position-independent
# objects that the shared library takes whole; tests link the archives directly, so that they can reach
# internal functions.
function(praxon_component name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPENDS")
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC praxon_options ${ARG_DEPENDS})
  # No exception crosses the interface and no type information is needed inside.
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  set_property(GLOBAL APPEND PROPERTY PRAXON_COMPONENTS ${name})
endfunction()

# praxon_platform_library(<target> <soname> SOURCES ... INCLUDE <dir>)
# A stand-in for one of the device's libraries: a shared object under that library's name, placed in
# <build>/platform. With PRAXON_DEVICE_LIBS the device's own library is linked instead.
function(praxon_platform_library target soname)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "INCLUDE" "SOURCES;DEPENDS")
  if(PRAXON_DEVICE_LIBS)
    find_library(${target}_PATH NAMES ${soname} PATHS ${PRAXON_DEVICE_LIBDIR} NO_DEFAULT_PATH REQUIRED)
    add_library(${target} SHARED IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${target}_PATH})
    target_include_directories(${target} INTERFACE ${ARG_INCLUDE})
  else()
    add_library(${target} SHARED ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE praxon_options ${ARG_DEPENDS})
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${ARG_INCLUDE}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/praxon-platform>)
    # With type information: the host's code, built with it, derives from these classes.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${soname}
      EXPORT_NAME ${soname}
      LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/platform
      INSTALL_RPATH "$ORIGIN")
    # Installed beside the library, where its run path looks, so that it loads from any prefix.
    install(TARGETS ${target} EXPORT praxoncoreTargets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/praxon-platform)
    install(DIRECTORY ${ARG_INCLUDE}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/praxon-platform)
  endif()
  add_library(platform::${soname} ALIAS ${target})
  set_property(GLOBAL APPEND PROPERTY PRAXON_PLATFORM_LIBRARIES ${target})
endfunction()

# The shared library: the objects of every component, each taken once, and the stand-ins; it exports
# what exports.map lists.
function(praxon_add_shared_library)
  get_property(components GLOBAL PROPERTY PRAXON_COMPONENTS)
  get_property(platform_libraries GLOBAL PROPERTY PRAXON_PLATFORM_LIBRARIES)
  add_library(praxoncore SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  foreach(component IN LISTS components)
    target_sources(praxoncore PRIVATE $<TARGET_OBJECTS:${component}>)
    add_dependencies(praxoncore ${component})
  endforeach()
  # The public headers use the containers and the memory manager of the device's libraries, so a
  # caller links them too.
  target_link_libraries(praxoncore PUBLIC praxon_headers ${platform_libraries})
  target_link_options(praxoncore PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map
    -Wl,-z,now -Wl,--as-needed)
  # Sanitizer runtimes are linked into executables only, so only plain builds can insist on it.
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(praxoncore PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(praxoncore PROPERTIES
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map
    BUILD_RPATH "$ORIGIN/platform"
    INSTALL_RPATH "$ORIGIN/praxon-platform")
endfunction()

# `cmake --install`: the library, its stand-ins, the public headers and a CMake package, so that a
# program elsewhere finds it with find_package(praxoncore) and links praxon::praxoncore. A build
# against the device's libraries installs the library and headers alone: the device has the rest.
function(praxon_install)
  include(CMakePackageConfigHelpers)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/praxon DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  if(PRAXON_DEVICE_LIBS)
    install(TARGETS praxoncore LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
    return()
  endif()
  install(TARGETS praxoncore praxon_headers EXPORT praxoncoreTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/praxoncore)
  install(EXPORT praxoncoreTargets NAMESPACE praxon:: DESTINATION ${package_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/praxoncoreConfig.cmake.in
    ${PROJECT_BINARY_DIR}/praxoncoreConfig.cmake INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/praxoncoreConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/praxoncoreConfig.cmake ${PROJECT_BINARY_DIR}/praxoncoreConfigVersion.cmake
    DESTINATION ${package_dir})
endfunction()

# How long one test program may run before CTest ends it and reports it as failed, in seconds: a test
# that hangs fails on its own, with its name, instead of holding the run. The slowest program takes
# about 11 s on an optimised native build, 26 s with the address sanitizer, 40 s with the thread
# sanitizer and 165 s on the ARM build under the emulator (measured with eight tests at once on a
# shared machine); each limit leaves that figure five to ten times over.
set(PRAXON_TEST_TIMEOUT 120)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  math(EXPR PRAXON_TEST_TIMEOUT "${PRAXON_TEST_TIMEOUT} * 8")
elseif(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread" OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  math(EXPR PRAXON_TEST_TIMEOUT "${PRAXON_TEST_TIMEOUT} * 5")
elseif(CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
  math(EXPR PRAXON_TEST_TIMEOUT "${PRAXON_TEST_TIMEOUT} * 3")
endif()

# praxon_test(<name> SOURCES ... [DEPENDS ...])
# One GoogleTest program, registered with CTest under the time limit above; under cross-compilation
# CTest runs it through the emulator. PRAXON_TEST_SEED and PRAXON_TEST_COUNT reach it from the
# environment of ctest, as the caller gives them.
function(praxon_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;DEPENDS")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE praxon_test_support ${ARG_DEPENDS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${PRAXON_TEST_TIMEOUT})
  # The tools' OpenMP comes, in the thread sanitizer's build, from LLVM's runtime, which is not
  # instrumented: the sanitizer reports the runtime's own synchronisation as races as soon as a
  # parallel region has two threads. There the tests, and the tools that they start, have one OpenMP
  # thread, and the runtime keeps quiet that it forms smaller teams than the tools ask for (a tool's
  # refusal is one line); nothing else of the project uses OpenMP.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "OMP_THREAD_LIMIT=1" "KMP_WARNINGS=0")
  endif()
endfunction()

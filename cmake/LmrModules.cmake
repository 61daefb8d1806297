# Helpers shared by every subsystem's CMakeLists.txt.
#
#   lmr_library(<name> SOURCES <portable...> [POSIX <native-only...>] [WIN32 <windows-only...>]
#               [LIBS <targets...>] [WIN32_LIBS <system libs...>])
#   lmr_test(<name> SOURCES <files...> [LIBS <targets...>] [POSIX_ONLY] [WIN32_ONLY])
#   lmr_system_libs(<out> <libs...>)   system libraries as a Windows target links them
#
# A test is a GoogleTest executable registered with CTest. In the Windows
# configuration CTest runs it under Wine through CMAKE_CROSSCOMPILING_EMULATOR,
# in the one prefix that the wine_prefix fixture creates for the test run.

# The Wine architecture of this build's programs. Every Wine test gets it as
# WINEARCH (lmr_wine_tests); scripts/wine-env derives the rest from it.
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(LMR_WINEARCH win32)
  else()
    set(LMR_WINEARCH win64)
  endif()
endif()

function(lmr_wine_tests)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "WINEARCH=${LMR_WINEARCH}")
endfunction()

# System libraries a program loads on its first call into them, not as it
# starts: Windows would load them, with what they load in turn, before the
# window could show, and most runs need them only on a later page. Every
# Windows from XP on has them; a call missing from one fails on that call.
# tests/shell/check-imports.sh checks these calls as it does the imports.
set(LMR_DELAY_LOADED odbc32 ole32 shell32 wininet iphlpapi ws2_32)

# The delay-load import library for a system library, made once from the
# toolchain's own import library: every function it exports (data exports
# cannot be delay-loaded and are left out).
function(lmr_delay_loaded lib)
  if(TARGET lmr_delayed_${lib})
    return()
  endif()
  find_file(implib_${lib} lib${lib}.a PATHS ${CMAKE_FIND_ROOT_PATH}/lib NO_DEFAULT_PATH)
  if(NOT implib_${lib})
    message(FATAL_ERROR "No import library lib${lib}.a under ${CMAKE_FIND_ROOT_PATH}/lib")
  endif()
  execute_process(COMMAND ${CMAKE_NM} ${implib_${lib}} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed
                  ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "${CMAKE_NM} could not read ${implib_${lib}}")
  endif()
  # A function has its import slot (I __imp_NAME) and its jump (T NAME); i686
  # names carry one more leading underscore than the DLL's export.
  string(REGEX MATCHALL " T [^\n]+" jumps "${symbols}")
  string(REGEX MATCHALL " I __imp_[^\n]+" slots "${symbols}")
  set(exports)
  foreach(slot ${slots})
    string(REGEX REPLACE "^ I __imp_" "" name "${slot}")
    if(" T ${name}" IN_LIST jumps)
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        string(REGEX REPLACE "^_" "" name "${name}")
      endif()
      list(APPEND exports "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES exports)
  if(NOT exports)
    message(FATAL_ERROR "No functions found in ${implib_${lib}}")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/delay_loaded)
  file(MAKE_DIRECTORY ${dir})
  list(JOIN exports "\n" lines)
  file(WRITE ${dir}/${lib}.def "LIBRARY ${lib}.dll\nEXPORTS\n${lines}\n")
  execute_process(COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${dir}/${lib}.def --dllname ${lib}.dll
                          --output-delaylib ${dir}/lib${lib}_delayed.a
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CMAKE_DLLTOOL} could not make the delay-load library for ${lib}")
  endif()
  add_library(lmr_delayed_${lib} STATIC IMPORTED GLOBAL)
  set_target_properties(lmr_delayed_${lib} PROPERTIES IMPORTED_LOCATION ${dir}/lib${lib}_delayed.a)
endfunction()

function(lmr_system_libs out)
  set(libs)
  foreach(lib ${ARGN})
    if(WIN32 AND lib IN_LIST LMR_DELAY_LOADED)
      lmr_delay_loaded(${lib})
      list(APPEND libs lmr_delayed_${lib})
    else()
      list(APPEND libs ${lib})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

function(lmr_library name)
  cmake_parse_arguments(A "" "" "SOURCES;POSIX;WIN32;LIBS;WIN32_LIBS" ${ARGN})
  set(srcs ${A_SOURCES})
  if(WIN32)
    list(APPEND srcs ${A_WIN32})
  else()
    list(APPEND srcs ${A_POSIX})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  if(WIN32 AND A_WIN32_LIBS)
    lmr_system_libs(libs ${A_WIN32_LIBS})
    target_link_libraries(${name} PUBLIC ${libs})
  endif()
endfunction()

function(lmr_test name)
  cmake_parse_arguments(A "POSIX_ONLY;WIN32_ONLY" "" "SOURCES;LIBS" ${ARGN})
  if(A_POSIX_ONLY AND WIN32)
    return()
  endif()
  if(A_WIN32_ONLY AND NOT WIN32)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  lmr_system_libs(libs ${A_LIBS})
  target_link_libraries(${name} PRIVATE ${libs} lmr_gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  if(WIN32 AND NOT LMR_WINE_TESTS)
    return()  # built, so it keeps compiling, but this host cannot run it
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "LMR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    TIMEOUT 300)
  if(WIN32)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
    lmr_wine_tests(${name})
  endif()
endfunction()

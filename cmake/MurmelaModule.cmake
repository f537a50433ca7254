# Shared build settings and the one helper that makes a module.

add_library(murmela_settings INTERFACE)
target_compile_features(murmela_settings INTERFACE cxx_std_20)
# -pthread everywhere: the system libraries that ask for it (GLib, AT-SPI) define _REENTRANT for
# their users, and a precompiled header made without that define is refused by every one of them.
target_compile_options(murmela_settings INTERFACE -Wall -Wextra -pthread)
target_link_options(murmela_settings INTERFACE -pthread)
target_compile_definitions(murmela_settings INTERFACE
    QT_NO_KEYWORDS
    QT_NO_CAST_FROM_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# Precompiled headers, compiled twice in all: once for the libraries and once for the test
# programs. Every other target reuses them, so they hold only headers that read no define which
# differs between targets: GCC refuses a precompiled header that read a define another target sets
# differently, and Qt sets QT_<module>_LIB and the QtTest folders per target (QtTest's headers read
# both, so they stay out). Qt Gui and Widgets stay out too: loading them cost a test more than it saved.
set(MURMELA_PCH_HEADERS <QtCore> <memory> <optional> <vector> <functional>)
set(MURMELA_PROGRAM_PCH_HEADERS ${MURMELA_PCH_HEADERS} <QtNetwork> <QCoro/QCoroTask>)

# The test programs' own sources are not optimised and keep line tables only (backtraces,
# breakpoints by line): optimising them made them about 40 % slower to compile, and full debug
# information a third. The code they test is built as the application is.
set(MURMELA_TEST_COMPILE_OPTIONS -O0 -g1 CACHE STRING "Compile options for the test programs' own sources")
set(MURMELA_PCH_LIBRARY murmela_base)
set(MURMELA_PCH_PROGRAM murmela_testmain)

# A module's library compiles its sources in batches, one translation unit a batch: Qt's headers
# are then parsed once a batch instead of once a file. File-local names (anonymous namespaces,
# statics) share the batch, so two files defining the same one fail to compile; rename one, or
# mark the file SKIP_UNITY_BUILD_INCLUSION in its module's CMakeLists when it must stay alone.
# A file-local overload that silently wins a call from another file leaves that file's own
# function unused, which is an error here. GCC takes a batched source for a header and warns of
# its classes holding file-local types, which are fine in a source.
# A class's source ends with `#include "moc_<header>.cpp"`: its moc output then compiles in the
# source's batch, where the headers are parsed already, instead of once more in the target's
# mocs_compilation.cpp, which is then empty (a header-only class still goes there).
option(MURMELA_UNITY_BUILD "Compile each module library in batches of sources" ON)
# Batches of 24 compile the application about a seventh faster from cold than batches of 8 (the
# shared headers and the templates they instantiate are compiled once for three times the code);
# a developer who rebuilds one file often may prefer 8 (-DMURMELA_UNITY_BATCH=8).
set(MURMELA_UNITY_BATCH 24 CACHE STRING "Sources a batch of a module library")
set(MURMELA_UNITY_TEST_BATCH 8 CACHE STRING "Test classes a batch of a test program")
# The test programs compile their classes in batches too: QtTest's and Qt Widgets' headers are then
# parsed once a batch. Each class keeps its own registration and moc file; a file-local name two
# classes of a program share fails the build as in the libraries. A class that must stay alone is
# marked with murmela_tests_alone() beside its program.

# murmela_batch_sources(<target> <size>): the target compiles its sources in batches of <size>
# (MURMELA_UNITY_BUILD), with the checks above that catch two sources sharing a file-local name.
function(murmela_batch_sources target size)
    if(MURMELA_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
        target_compile_options(${target} PRIVATE -Werror=unused-function -Wno-subobject-linkage)
    endif()
endfunction()

# The main() of a module's test program: runs the registered test class its first argument names.
# It owns the programs' precompiled headers, so it comes before the modules that reuse them, and
# it links no more than those headers need: Qt Test's per-target defines would make them unusable
# for every other program.
if(MURMELA_BUILD_TESTS)
    add_library(murmela_testmain OBJECT ${PROJECT_SOURCE_DIR}/tests/support/TestClassRegistry.h
        ${PROJECT_SOURCE_DIR}/tests/support/TestProgramMain.cpp)
    target_include_directories(murmela_testmain PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(murmela_testmain PRIVATE murmela_settings Qt6::Core Qt6::Network QCoro6::Core)
    target_compile_options(murmela_testmain PRIVATE ${MURMELA_TEST_COMPILE_OPTIONS})
    target_precompile_headers(murmela_testmain PRIVATE ${MURMELA_PROGRAM_PCH_HEADERS})
    # Its moc file is empty: no precompiled headers to load for it (murmela_moc_without_pch below).
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/murmela_testmain_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endif()

# murmela_moc_without_pch(<target>): the target's mocs_compilation.cpp compiles without the
# precompiled headers. It is empty where each class's source includes its moc output (above), and
# loading the headers took about a second of a compile that is otherwise nothing, in each of some
# 180 targets.
function(murmela_moc_without_pch target)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# murmela_use_pch(<target>): the target compiles against the shared precompiled headers; a test
# program also with the test programs' compile options, which theirs were made with. The screenshot
# tools are test programs in this sense: their own code only sets up the views, which the libraries
# draw as the application does.
function(murmela_use_pch target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(owner ${MURMELA_PCH_PROGRAM})
        target_compile_options(${target} PRIVATE ${MURMELA_TEST_COMPILE_OPTIONS})
    else()
        set(owner ${MURMELA_PCH_LIBRARY})
    endif()
    if(NOT target STREQUAL owner)
        target_precompile_headers(${target} REUSE_FROM ${owner})
    endif()
    murmela_moc_without_pch(${target})
endfunction()

# murmela_use_library_pch(<target>): a program compiled as the libraries are (the application, a
# benchmark, a child process that a test starts) reuses the libraries' precompiled headers.
function(murmela_use_library_pch target)
    target_precompile_headers(${target} REUSE_FROM ${MURMELA_PCH_LIBRARY})
    murmela_moc_without_pch(${target})
endfunction()

# murmela_add_module(<name>
#     SOURCES <files...>            sources of the static library, relative to the calling folder
#     [PUBLIC_LIBS <targets...>]    what users of the module also link
#     [PRIVATE_LIBS <targets...>]
#     [TESTS <tst_x.cpp...>]        one QtTest class per file, relative to TEST_DIR (murmela_add_tests)
#     [TEST_DIR <dir>]              default: tests/ mirroring the module's folder under src/
#     [TEST_LIBS <targets...>]      extra libraries for the test programs
#     [GUI_TESTS]                   tests need a display (run on the offscreen platform)
#     [NO_QT])                      a plain C/C++ module: not the shared precompiled Qt headers
function(murmela_add_module name)
    cmake_parse_arguments(ARG "GUI_TESTS;NO_QT" "TEST_DIR"
        "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;TESTS;TEST_LIBS" ${ARGN})
    set(target murmela_${name})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC murmela_settings ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    murmela_batch_sources(${target} ${MURMELA_UNITY_BATCH})
    if(target STREQUAL MURMELA_PCH_LIBRARY)
        target_precompile_headers(${target} PRIVATE ${MURMELA_PCH_HEADERS})
        murmela_moc_without_pch(${target})
    elseif(NOT ARG_NO_QT)
        murmela_use_pch(${target})
    endif()

    if(NOT MURMELA_BUILD_TESTS OR NOT ARG_TESTS)
        return()
    endif()
    if(NOT ARG_TEST_DIR)
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
        set(ARG_TEST_DIR ${PROJECT_SOURCE_DIR}/tests/${rel})
    endif()
    list(TRANSFORM ARG_TESTS PREPEND ${ARG_TEST_DIR}/)
    set(gui)
    if(ARG_GUI_TESTS)
        set(gui GUI_TESTS)
    endif()
    murmela_add_tests(${name} SOURCES ${ARG_TESTS} LIBS ${target} ${ARG_TEST_LIBS} ${gui})
endfunction()

# murmela_add_tests(<prefix> SOURCES <tst_x.cpp...> LIBS <targets...> [GUI_TESTS])
# Each file holds one QtTest class, registered with CTest as <prefix>_<tst_x>. The classes that
# start with MURMELA_TEST_MAIN (or its GUILESS_ and OWN_DISPLAY_ kinds) share one program, <prefix>_tests, which runs the class named by
# its first argument: one link, one moc pass for the lot. A file with a main() of its own stays
# a program of its own. murmela_test_program() names the program that holds a test.
function(murmela_add_tests prefix)
    cmake_parse_arguments(ARG "GUI_TESTS" "" "SOURCES;LIBS" ${ARGN})
    set(program ${prefix}_tests)
    set(grouped)
    foreach(test_source IN LISTS ARG_SOURCES)
        get_filename_component(test_name ${test_source} NAME_WE)
        set(test ${prefix}_${test_name})
        file(STRINGS ${test_source} registers REGEX "^MURMELA_TEST_(GUILESS_|OWN_DISPLAY_)?MAIN\\(")
        if(registers)
            list(APPEND grouped ${test_source})
            add_test(NAME ${test} COMMAND ${program} ${test_name})
            murmela_set_test_defaults(${test})
            set_property(GLOBAL PROPERTY murmela_program_of_${test} ${program})
        else()
            murmela_add_test(${test} SOURCES ${test_source} LIBS ${ARG_LIBS})
        endif()
        if(ARG_GUI_TESTS)
            set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen)
        endif()
    endforeach()
    if(grouped)
        add_executable(${program} ${grouped})
        target_compile_definitions(${program} PRIVATE MURMELA_TEST_PROGRAM)
        target_link_libraries(${program} PRIVATE murmela_settings murmela_testmain murmela_testsupport Qt6::Test
            ${ARG_LIBS})
        murmela_use_pch(${program})
        murmela_batch_sources(${program} ${MURMELA_UNITY_TEST_BATCH})
    endif()
endfunction()

# murmela_tests_alone(<files...>): test sources (relative to tests/) compiled alone, outside the
# batches of their program: a file-local name another class of the program defines too (a `Rig`,
# a `t()` helper, a metatype declaration), or Xlib's macros. Called where the program is made.
function(murmela_tests_alone)
    list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/tests/)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# murmela_test_program(<test> <variable>): the program that runs the CTest test <test>, for
# settings one test needs (a definition, a library, a program built before it).
function(murmela_test_program test variable)
    get_property(program GLOBAL PROPERTY murmela_program_of_${test})
    if(NOT program)
        message(FATAL_ERROR "no test program holds ${test}")
    endif()
    set(${variable} ${program} PARENT_SCOPE)
endfunction()

# murmela_add_test(<target> SOURCES <files...> LIBS <targets...>): one QtTest program under CTest.
function(murmela_add_test test_target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${test_target} ${ARG_SOURCES})
    target_link_libraries(${test_target} PRIVATE murmela_settings murmela_testsupport Qt6::Test ${ARG_LIBS})
    murmela_use_pch(${test_target})
    add_test(NAME ${test_target} COMMAND ${test_target})
    murmela_set_test_defaults(${test_target})
    set_property(GLOBAL PROPERTY murmela_program_of_${test_target} ${test_target})
endfunction()

function(murmela_set_test_defaults test)
    set_tests_properties(${test} PROPERTIES TIMEOUT 300 ENVIRONMENT "MURMELA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

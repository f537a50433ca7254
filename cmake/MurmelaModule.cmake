# Shared build settings and the one helper that makes a module.

add_library(murmela_settings INTERFACE)
target_compile_features(murmela_settings INTERFACE cxx_std_20)
target_compile_options(murmela_settings INTERFACE -Wall -Wextra)
target_compile_definitions(murmela_settings INTERFACE
    QT_NO_KEYWORDS
    QT_NO_CAST_FROM_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# Precompiled Qt headers for modules with enough sources to repay compiling them.
set(MURMELA_PCH_HEADERS <QtCore> <memory> <optional> <vector> <functional>)

# The main() of a module's test program: runs the registered test class its first argument names.
if(MURMELA_BUILD_TESTS)
    add_library(murmela_testmain OBJECT ${PROJECT_SOURCE_DIR}/tests/support/TestMain.h
        ${PROJECT_SOURCE_DIR}/tests/support/TestProgramMain.cpp)
    target_link_libraries(murmela_testmain PUBLIC murmela_settings murmela_testsupport Qt6::Test)
    target_compile_definitions(murmela_testmain PRIVATE MURMELA_TEST_PROGRAM)
endif()

# murmela_add_module(<name>
#     SOURCES <files...>            sources of the static library, relative to the calling folder
#     [PUBLIC_LIBS <targets...>]    what users of the module also link
#     [PRIVATE_LIBS <targets...>]
#     [TESTS <tst_x.cpp...>]        one QtTest class per file, relative to TEST_DIR (murmela_add_tests)
#     [TEST_DIR <dir>]              default: tests/ mirroring the module's folder under src/
#     [TEST_LIBS <targets...>]      extra libraries for the test programs
#     [GUI_TESTS]                   tests need a display (run on the offscreen platform)
#     [NO_QT])                      a plain C/C++ module: no precompiled Qt headers
function(murmela_add_module name)
    cmake_parse_arguments(ARG "GUI_TESTS;NO_QT" "TEST_DIR"
        "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS;TESTS;TEST_LIBS" ${ARGN})
    set(target murmela_${name})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC murmela_settings ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    list(LENGTH ARG_SOURCES source_count)
    if(NOT ARG_NO_QT AND source_count GREATER_EQUAL 4)
        target_precompile_headers(${target} PRIVATE ${MURMELA_PCH_HEADERS})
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
# start with MURMELA_TEST_MAIN share one program, <prefix>_tests, which runs the class named by
# its first argument: one link, one moc pass for the lot. A file with a main() of its own stays
# a program of its own. murmela_test_program() names the program that holds a test.
function(murmela_add_tests prefix)
    cmake_parse_arguments(ARG "GUI_TESTS" "" "SOURCES;LIBS" ${ARGN})
    set(program ${prefix}_tests)
    set(grouped)
    foreach(test_source IN LISTS ARG_SOURCES)
        get_filename_component(test_name ${test_source} NAME_WE)
        set(test ${prefix}_${test_name})
        file(STRINGS ${test_source} registers REGEX "^MURMELA_TEST_(GUILESS_)?MAIN\\(")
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
    endif()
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
    add_test(NAME ${test_target} COMMAND ${test_target})
    murmela_set_test_defaults(${test_target})
    set_property(GLOBAL PROPERTY murmela_program_of_${test_target} ${test_target})
endfunction()

function(murmela_set_test_defaults test)
    set_tests_properties(${test} PROPERTIES TIMEOUT 300 ENVIRONMENT "MURMELA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

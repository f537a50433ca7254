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

# murmela_add_module(<name>
#     SOURCES <files...>            sources of the static library, relative to the calling folder
#     [PUBLIC_LIBS <targets...>]    what users of the module also link
#     [PRIVATE_LIBS <targets...>]
#     [TESTS <tst_x.cpp...>]        one QtTest program per file, relative to TEST_DIR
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
    foreach(test_source IN LISTS ARG_TESTS)
        get_filename_component(test_name ${test_source} NAME_WE)
        set(test_target ${name}_${test_name})
        murmela_add_test(${test_target}
            SOURCES ${ARG_TEST_DIR}/${test_source}
            LIBS ${target} ${ARG_TEST_LIBS})
        if(ARG_GUI_TESTS)
            set_property(TEST ${test_target} APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen)
        endif()
    endforeach()
endfunction()

# murmela_add_test(<target> SOURCES <files...> LIBS <targets...>): one QtTest program under CTest.
function(murmela_add_test test_target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${test_target} ${ARG_SOURCES})
    target_link_libraries(${test_target} PRIVATE murmela_settings murmela_testsupport Qt6::Test ${ARG_LIBS})
    add_test(NAME ${test_target} COMMAND ${test_target})
    set_tests_properties(${test_target} PROPERTIES TIMEOUT 300
        ENVIRONMENT "MURMELA_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

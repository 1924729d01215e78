# calverin.cmake -- shared build settings for the project's own targets.
# External code never sees these flags: every call below is PRIVATE.

# Flags for numerical code: exact IEEE arithmetic, no contraction into FMA.
set(CALVERIN_FP_FLAGS -ffp-contract=off -fno-fast-math)

set(CALVERIN_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wdouble-promotion)

# calverin_defaults(<target>): warnings and exact floating point for one target.
function(calverin_defaults target)
    target_compile_options(${target} PRIVATE ${CALVERIN_WARNINGS} ${CALVERIN_FP_FLAGS})
    if(CALVERIN_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# The locale every test runs under: the C locale with UTF-8 text and no LANGUAGE, where the
# programs speak as their texts are written (gettext ignores LANGUAGE only in the plain C
# locale, so it is emptied too).
set(CALVERIN_TEST_LOCALE_ENV LC_ALL=C.UTF-8 LANGUAGE=)

# calverin_add_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
# One GoogleTest program, registered with CTest test by test.
function(calverin_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    calverin_defaults(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}) # for tests/scratch.h
    target_compile_definitions(${name} PRIVATE
        CALVERIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        CALVERIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name}
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        DISCOVERY_TIMEOUT 60)
    # gtest_discover_tests flattens its PROPERTIES, so a list such as ENVIRONMENT keeps
    # only its first entry. Set the environment from a script of our own that CTest runs
    # after the discovered tests are defined. Every test starts in the language the texts
    # are written in, whatever the desktop's (CALVERIN_TEST_LOCALE_ENV); the tests of
    # another language set their own.
    set(env ${CALVERIN_TEST_LOCALE_ENV} ${T_ENV})
    set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
    file(WRITE ${env_script}
        "foreach(t IN LISTS ${name}_TESTS)\n"
        "  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT \"${env}\")\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()

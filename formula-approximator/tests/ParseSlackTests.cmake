# The workaround for the evaluation-stack fault of the installed fparser, and its tests. The test
# programs that show the fault are built twice: with the workaround and with a do-nothing guard.
set(parseSlackTestDir ${CMAKE_CURRENT_LIST_DIR})
set(parseSlackWith ${CMAKE_CURRENT_SOURCE_DIR}/parse_slack.cpp)
set(parseSlackWithout ${parseSlackTestDir}/parse_slack_none.cpp)

function(add_parse_slack_program name guardSource mainSource)
    add_executable(${name} ${guardSource} ${parseSlackTestDir}/${mainSource})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${FPARSER_INCLUDE_DIR})
    target_link_libraries(${name} PRIVATE ${FPARSER_LIBRARY})
endfunction()

add_parse_slack_program(parse_slack_tests ${parseSlackWith} parse_slack_tests.cpp)
target_link_libraries(parse_slack_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(parse_slack_tests)

# Glibc's heap checks and valgrind see the fault; the sanitizer's redzones absorb the stray double.
if(NOT SANITIZE)
    add_parse_slack_program(parse_slack_repeat ${parseSlackWith} parse_slack_repeat.cpp)
    add_parse_slack_program(parse_slack_repeat_without ${parseSlackWithout} parse_slack_repeat.cpp)
    add_test(NAME ParseSlack.RepeatedParsesComplete COMMAND parse_slack_repeat)
    # The shell turns the expected abort into output that the test can match.
    add_test(NAME ParseSlackAbsent.RepeatedParsesCorruptTheHeap
             COMMAND sh -c "\"$0\"; exit 0" $<TARGET_FILE:parse_slack_repeat_without>)
    set_tests_properties(ParseSlackAbsent.RepeatedParsesCorruptTheHeap PROPERTIES
                         PASS_REGULAR_EXPRESSION "malloc\\(\\): corrupted top size"
                         ENVIRONMENT LIBC_FATAL_STDERR_=1)

    require_test_tool(VALGRIND valgrind valgrind)
    # nouserintercepts: valgrind keeps our operator new and watches the malloc blocks under it.
    set(parseSlackValgrind ${VALGRIND} -q --soname-synonyms=somalloc=nouserintercepts
                           --error-exitcode=1)
    add_test(NAME ParseSlack.ValgrindSeesNoInvalidAccess
             COMMAND ${parseSlackValgrind} $<TARGET_FILE:parse_slack_repeat> 1)
    add_test(NAME ParseSlackAbsent.ValgrindSeesTheStrayDouble
             COMMAND ${parseSlackValgrind} $<TARGET_FILE:parse_slack_repeat_without> 1)
    set_tests_properties(ParseSlackAbsent.ValgrindSeesTheStrayDouble PROPERTIES
                         PASS_REGULAR_EXPRESSION "Invalid write of size 8")
endif()

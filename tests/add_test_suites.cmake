# Run by CTest as it reads the tests of a program (program, program_name, area and environment are set): one test per
# GoogleTest suite, so that the cost of a process start (the sanitizers, Qt) and of a suite's shared set-up is paid
# once per suite instead of once per case. The suite's output names each case that failed.
if(NOT EXISTS "${program}")
    add_test(${program_name}_NOT_BUILT ${program_name}_NOT_BUILT)
    return()
endif()
execute_process(COMMAND "${program}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${program} --gtest_list_tests failed (${result}): ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # A suite's line: "Name." or "Prefix/Name.  # TypeParam = ..."; its cases follow, indented.
    if(line MATCHES "^([^ ]+)\\.( +#.*)?$")
        set(test "${area}.${CMAKE_MATCH_1}")
        add_test("${test}" "${program}" "--gtest_filter=${CMAKE_MATCH_1}.*")
        set_tests_properties("${test}" PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
    endif()
endforeach()

# The layering rules of cmake/Layers.cmake: the tree keeps them, and the check catches a
# fixture tree that breaks each kind of rule. (Links are checked when CMake configures.)
add_test(NAME layering_includes_test
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake)
add_test(NAME layering_check_test
         COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR}/layering
                 -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake)
set_tests_properties(layering_includes_test layering_check_test PROPERTIES LABELS unit)
# Each broken rule is named, and the check fails.
set_tests_properties(layering_check_test PROPERTIES
  PASS_REGULAR_EXPRESSION
  "urlkit/src/reaches_up.cpp: \"framework/app.hpp\" is of framework/.*framework/core/src/knows_the_program.cpp: \"solvane/build_settings.hpp\" is of build_settings/.*context/src/reads_the_environment.cpp: getenv belongs in platform/.*shared-signin/src/calls_the_system.cpp: <unistd.h> belongs in platform/")

# The program: start-up rules, setup, the dispatcher, and the shell end to end.
foreach(module panel_address quoted_form boot_language panel_window app_window_commands dispatch init_script
               window_commands offline_page
               setup environment title signin_flags speech_commands update_rules)
  solvane_add_test(shell_${module}_test LABEL unit SOURCES unit/shell_${module}_test.cpp LIBS shell)
endforeach()
# The scripts the program writes are read back by a real JavaScript engine.
foreach(module quoted_form init_script window_commands offline_page)
  target_link_libraries(shell_${module}_test PRIVATE script_reader)
endforeach()
solvane_add_test(shell_signin_settings_test LABEL unit SOURCES unit/shell_signin_settings_test.cpp
                 LIBS shell)
# What the sign-in settings must hold, from this configuration's cache rather than from the
# generated header that the code under test reads.
set(expected_signin_certificate_file "")
if(SOLVANE_TRUST_TEST_CERT)
  set(expected_signin_certificate_file "${SOLVANE_TEST_CERT_FILE}")
endif()
target_compile_definitions(shell_signin_settings_test PRIVATE
  EXPECTED_SIGNIN_SERVICE="${SOLVANE_SIGNIN_SERVICE}"
  EXPECTED_SIGNIN_BASE_ADDRESS="https://${SOLVANE_HOME_HOST}"
  EXPECTED_SIGNIN_CERTIFICATE_FILE="${expected_signin_certificate_file}")

# End to end: the real shell under the test session's display against the fake platform
# server, which serves the panel address on port 443 (and "another port" on 8443).
pkg_check_modules(E2E_X11 REQUIRED IMPORTED_TARGET x11 xtst)
add_library(shell_e2e_harness STATIC e2e/shell_harness.cpp e2e/x_display.cpp)
target_include_directories(shell_e2e_harness PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
target_link_libraries(shell_e2e_harness PUBLIC test_support platform PRIVATE PkgConfig::E2E_X11 solvane_warnings)
foreach(suite startup commands windows offline page_scripts signin)
  solvane_add_test(shell_${suite}_e2e_test LABEL e2e SOURCES e2e/shell_${suite}_e2e_test.cpp
                   LIBS shell_e2e_harness framework_core build_settings LOCKS port443)
  add_dependencies(shell_${suite}_e2e_test ormel-solvane)
endforeach()

# The speech commands against recording stand-ins for the programs they start.
solvane_add_test(shell_speech_commands_integration_test LABEL integration
                 SOURCES integration/shell_speech_commands_test.cpp LIBS shell)

# The update commands on real files, with installer fixtures signed at test time.
if(TARGET installer_fixtures)
  solvane_add_test(shell_update_commands_test LABEL integration
                   SOURCES integration/shell_update_commands_test.cpp
                   LIBS shell installer_fixtures framework_core)
  add_dependencies(shell_update_commands_test appimage_fixture)
  solvane_add_test(shell_update_e2e_test LABEL e2e SOURCES e2e/shell_update_e2e_test.cpp
                   LIBS shell_e2e_harness installer_fixtures LOCKS port443)
  add_dependencies(shell_update_e2e_test ormel-solvane appimage_fixture)
endif()

target_link_libraries(shell_signin_e2e_test PRIVATE shared_signin)

# The sign-in commands, the start-up policy and the flags with the real Secret Service and the
# fake platform server (run them under tools/test-session.sh). The flags' program test uses the
# build's own credential-store entry, which the end-to-end tests share.
foreach(suite commands startup cli)
  set(lock_args)
  if(suite STREQUAL "cli")
    set(lock_args LOCKS port443)
  endif()
  solvane_add_test(shell_signin_${suite}_test LABEL integration
                   SOURCES integration/shell_signin_${suite}_test.cpp LIBS shell ${lock_args})
  target_include_directories(shell_signin_${suite}_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/integration)
endforeach()
add_dependencies(shell_signin_cli_test ormel-solvane)

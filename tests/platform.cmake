# Operating-system services: processes, threads, folders, the interface language.
solvane_add_test(platform_process_test LABEL unit SOURCES unit/platform_process_test.cpp LIBS platform)
solvane_add_test(platform_files_test LABEL unit
                 SOURCES unit/platform_files_test.cpp contract/files_contract_test.cpp LIBS platform)
target_include_directories(platform_files_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/contract)
solvane_add_test(platform_own_folder_test LABEL unit SOURCES unit/platform_own_folder_test.cpp
                 LIBS platform)
solvane_add_test(platform_ui_language_test LABEL unit SOURCES unit/platform_ui_language_test.cpp
                 LIBS platform)

# Installer fixtures signed at test time with the test build's throwaway keys: a small ELF
# program with the AppImage signature sections, and Debian packages built by tests/support.
if(SOLVANE_TEST_GNUPG_HOME)
  add_executable(appimage_fixture fixtures/appimage_fixture.c)
  add_library(installer_fixtures INTERFACE)
  target_include_directories(installer_fixtures INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/support)
  target_compile_definitions(installer_fixtures INTERFACE
    SOLVANE_APPIMAGE_FIXTURE="$<TARGET_FILE:appimage_fixture>"
    SOLVANE_TEST_GNUPG_HOME="${SOLVANE_TEST_GNUPG_HOME}"
    SOLVANE_SIGN_INSTALLER="${CMAKE_CURRENT_SOURCE_DIR}/support/sign_installer.py")
  target_link_libraries(installer_fixtures INTERFACE platform build_settings)
  solvane_add_test(platform_code_signature_test LABEL integration
                   SOURCES integration/platform_code_signature_test.cpp LIBS installer_fixtures)
  add_dependencies(platform_code_signature_test appimage_fixture)
endif()

# Operating-system services: processes, threads, folders, the interface language.
solvane_add_test(platform_process_test LABEL unit SOURCES unit/platform_process_test.cpp LIBS platform)
solvane_add_test(platform_files_test LABEL unit SOURCES unit/platform_files_test.cpp LIBS platform)
solvane_add_test(platform_ui_language_test LABEL unit SOURCES unit/platform_ui_language_test.cpp
                 LIBS platform)

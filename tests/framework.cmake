# Tests of the desktop webview framework (framework/).

solvane_add_test(framework_command_test LABEL unit
  SOURCES unit/framework_command_test.cpp
  LIBS framework_core)
solvane_add_test(framework_app_state_test LABEL unit
  SOURCES unit/framework_app_state_test.cpp
  LIBS framework_core)
solvane_add_test(framework_transport_test LABEL unit
  SOURCES unit/framework_transport_test.cpp
  LIBS framework_core)

# A framework-only application for the webview tests; the pages it opens report to the fake
# platform server.
add_executable(framework_test_app integration/framework_test_app.cpp)
target_link_libraries(framework_test_app PRIVATE framework test_support solvane_warnings)
solvane_embed(framework_test_app NAME framework_local_page_br FILE integration/framework_local.html BROTLI)

solvane_add_test(framework_webview_test LABEL integration
  SOURCES integration/framework_webview_test.cpp
  LIBS framework_core)
target_compile_definitions(framework_webview_test PRIVATE
  FRAMEWORK_TEST_APP="$<TARGET_FILE:framework_test_app>")
add_dependencies(framework_webview_test framework_test_app)

# Tests of the desktop webview framework (framework/).
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)

solvane_add_test(acl_test LABEL unit SOURCES unit/acl_test.cpp LIBS framework_core)
solvane_add_test(core_catalogs_test LABEL unit SOURCES unit/core_catalogs_test.cpp LIBS framework_core)
solvane_add_test(semver_test LABEL unit SOURCES unit/semver_test.cpp LIBS framework_core)
solvane_add_test(assets_test LABEL unit SOURCES unit/assets_test.cpp
                 LIBS framework_core PkgConfig::BROTLIENC)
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

# Certificates the webview does not trust, for the failed-load cases: one for the loopback
# host, and one for another host only.
set(framework_certs_dir ${CMAKE_CURRENT_BINARY_DIR}/framework-certs)
add_custom_command(
  OUTPUT ${framework_certs_dir}/untrusted-cert.pem ${framework_certs_dir}/untrusted-key.pem
         ${framework_certs_dir}/elsewhere-cert.pem ${framework_certs_dir}/elsewhere-key.pem
  COMMAND ${CMAKE_COMMAND} -E make_directory ${framework_certs_dir}
  COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 3650
          -keyout ${framework_certs_dir}/untrusted-key.pem
          -out ${framework_certs_dir}/untrusted-cert.pem
          -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1
  COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 3650
          -keyout ${framework_certs_dir}/elsewhere-key.pem
          -out ${framework_certs_dir}/elsewhere-cert.pem
          -subj /CN=elsewhere.example -addext subjectAltName=DNS:elsewhere.example
  VERBATIM)
add_custom_target(framework_test_certificates
  DEPENDS ${framework_certs_dir}/untrusted-cert.pem ${framework_certs_dir}/elsewhere-cert.pem)
add_dependencies(framework_webview_test framework_test_certificates)
target_compile_definitions(framework_webview_test PRIVATE
  FRAMEWORK_CERTS_DIR="${framework_certs_dir}")

# The backend's table from failed loads to web error statuses.
pkg_check_modules(LOAD_ERROR_TEST_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
solvane_add_test(framework_load_error_test LABEL unit
  SOURCES unit/framework_load_error_test.cpp
  LIBS framework_gtk PkgConfig::LOAD_ERROR_TEST_WEBKIT)
target_include_directories(framework_load_error_test PRIVATE ${CMAKE_SOURCE_DIR}/framework/gtk/src)

# The GTK backend's owning handles for GLib objects, against GLib.
solvane_add_test(framework_glib_ptr_test LABEL unit
  SOURCES unit/framework_glib_ptr_test.cpp
  LIBS framework_gtk PkgConfig::LOAD_ERROR_TEST_WEBKIT)
target_include_directories(framework_glib_ptr_test PRIVATE ${CMAKE_SOURCE_DIR}/framework/gtk/src)

# The command arguments reader, against the JSON library (the reference is shared with its fuzz
# target).
solvane_add_test(json_reader_test LABEL unit
  SOURCES unit/json_reader_test.cpp
  LIBS framework_core)
target_include_directories(json_reader_test PRIVATE ${CMAKE_SOURCE_DIR}/framework/core/src)

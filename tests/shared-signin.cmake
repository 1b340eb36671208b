# Tests of the shared sign-in library and the credential-store interface it stands on.
# Integration tests use the real Secret Service (run them under tools/test-session.sh), the fake
# platform server on ephemeral loopback ports and throwaway directories, so they run in
# parallel with each other and with other areas' tests.

set(signin_test_support_dir ${CMAKE_CURRENT_SOURCE_DIR}/integration)

# The unit tests also reach the library's own headers (the sign-in directory, the log line).
foreach(module record dir marker url context)
  solvane_add_test(signin_${module}_test LABEL unit
    SOURCES unit/signin_${module}_test.cpp
    LIBS shared_signin build_settings)
  target_include_directories(signin_${module}_test PRIVATE ${signin_test_support_dir}
                             ${CMAKE_SOURCE_DIR}/shared-signin/src)
endforeach()
# The next path is read back by the URL parser, as the main window would read it.
target_link_libraries(signin_url_test PRIVATE urlkit)

# A second self-signed certificate that the code under test does not trust, for the TLS
# failure case.
set(signin_untrusted_dir ${CMAKE_CURRENT_BINARY_DIR}/signin-untrusted)
add_custom_command(
  OUTPUT ${signin_untrusted_dir}/cert.pem ${signin_untrusted_dir}/key.pem
  COMMAND ${CMAKE_COMMAND} -E make_directory ${signin_untrusted_dir}
  COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 3650
          -keyout ${signin_untrusted_dir}/key.pem -out ${signin_untrusted_dir}/cert.pem
          -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1
  VERBATIM)
add_custom_target(signin_untrusted_certificate
  DEPENDS ${signin_untrusted_dir}/cert.pem ${signin_untrusted_dir}/key.pem)

pkg_check_modules(SIGNIN_TEST_LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)

solvane_add_test(signin_credential_entry_test LABEL integration
  SOURCES integration/signin_credential_entry_test.cpp
  LIBS shared_signin PkgConfig::SIGNIN_TEST_LIBSECRET)

# The calls against name servers that never answer run in a namespace of their own.
add_executable(signin_stalled_dns_worker integration/signin_stalled_dns_worker.cpp)
target_link_libraries(signin_stalled_dns_worker PRIVATE shared_signin solvane_warnings)
solvane_add_test(signin_http_test LABEL integration
  SOURCES integration/signin_http_test.cpp
  LIBS shared_signin)
add_dependencies(signin_http_test signin_untrusted_certificate signin_stalled_dns_worker)
target_compile_definitions(signin_http_test PRIVATE
  SIGNIN_UNTRUSTED_CERT_FILE="${signin_untrusted_dir}/cert.pem"
  SIGNIN_UNTRUSTED_KEY_FILE="${signin_untrusted_dir}/key.pem"
  SIGNIN_STALLED_DNS_WORKER="$<TARGET_FILE:signin_stalled_dns_worker>")

add_executable(signin_lock_stress_worker integration/signin_lock_stress_worker.cpp)
target_link_libraries(signin_lock_stress_worker PRIVATE shared_signin solvane_warnings)
solvane_add_test(signin_lock_test LABEL integration
  SOURCES integration/signin_lock_test.cpp
  LIBS shared_signin)
add_dependencies(signin_lock_test signin_lock_stress_worker)
target_compile_definitions(signin_lock_test PRIVATE
  SIGNIN_LOCK_WORKER="$<TARGET_FILE:signin_lock_stress_worker>")

solvane_add_test(signin_signout_test LABEL integration
  SOURCES integration/signin_signout_test.cpp
  LIBS shared_signin)

foreach(test signin_credential_entry_test signin_http_test signin_lock_test signin_signout_test)
  target_include_directories(${test} PRIVATE ${signin_test_support_dir})
  target_link_libraries(${test} PRIVATE build_settings)
endforeach()

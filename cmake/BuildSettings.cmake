# Build settings compiled into one generated header (solvane/build_settings.hpp).
# Defaults use .example hosts so that a default build never talks to a real server.
set(SOLVANE_HOME_HOST "www.ormel.example" CACHE STRING "Home host of the platform (panel and sign-in API)")
set(SOLVANE_SECOND_HOST "play.ormel.example" CACHE STRING "Second host under the home domain")
set(SOLVANE_HOME_DOMAIN "ormel.example" CACHE STRING "Home domain of the platform")
set(SOLVANE_IDENTIFIER "com.ormel.solvane" CACHE STRING
  "Reverse-domain application identifier; its second part is the installer's publisher word")
set(SOLVANE_SIGNIN_SERVICE "example.ormel.signin" CACHE STRING
  "Credential-store service name shared by the platform's desktop programs")
set(SOLVANE_INSTALLER_PUBLISHER "Ormel" CACHE STRING "Publisher whose code signature every installer must carry")
set(SOLVANE_INSTALLER_KEY_FILE "" CACHE FILEPATH
  "The installer publisher's armoured OpenPGP public key, embedded to verify .deb and .AppImage installers; none verifies without it")
set(SOLVANE_ICON_DIR "${CMAKE_SOURCE_DIR}/context/icons" CACHE PATH "Folder of the bundle icons")
option(SOLVANE_TRUST_TEST_CERT "Generate a loopback test certificate and trust it (test builds only)" OFF)
# Set only by the test presets (test, test-asan); nothing else may trust an extra certificate.
option(SOLVANE_TEST_BUILD "This is one of the test presets' builds" OFF)
mark_as_advanced(SOLVANE_TEST_BUILD)
if(SOLVANE_TRUST_TEST_CERT AND NOT SOLVANE_TEST_BUILD)
  message(FATAL_ERROR
    "SOLVANE_TRUST_TEST_CERT is for the test presets only (cmake --preset test or test-asan). "
    "To point a build at a local HTTPS server, set SOLVANE_HOME_HOST (for example localhost:8443) "
    "and add the server's certificate authority to the system's store. To drop the setting from "
    "this build's cache: cmake -U SOLVANE_TRUST_TEST_CERT -B ${CMAKE_BINARY_DIR}, or remove the folder.")
endif()

set(SOLVANE_TEST_CERT_PEM "")
if(SOLVANE_TRUST_TEST_CERT)
  set(_cert_dir "${CMAKE_BINARY_DIR}/test-cert")
  set(SOLVANE_TEST_CERT_FILE "${_cert_dir}/cert.pem" CACHE INTERNAL "")
  set(SOLVANE_TEST_KEY_FILE "${_cert_dir}/key.pem" CACHE INTERNAL "")
  if(NOT EXISTS "${SOLVANE_TEST_CERT_FILE}")
    file(MAKE_DIRECTORY "${_cert_dir}")
    execute_process(
      COMMAND openssl req -x509 -newkey rsa:2048 -nodes -days 3650
              -keyout "${SOLVANE_TEST_KEY_FILE}" -out "${SOLVANE_TEST_CERT_FILE}"
              -subj "/CN=localhost"
              -addext "subjectAltName=DNS:localhost,DNS:second.localhost,DNS:sub.second.localhost,DNS:*.localhost,IP:127.0.0.1"
      RESULT_VARIABLE _cert_result OUTPUT_QUIET ERROR_QUIET)
    if(NOT _cert_result EQUAL 0)
      message(FATAL_ERROR "could not generate the test certificate with openssl")
    endif()
  endif()
  file(READ "${SOLVANE_TEST_CERT_FILE}" SOLVANE_TEST_CERT_PEM)
endif()

# The test build signs its installer fixtures with a throwaway key pair made here, in the build
# folder: one key under the publisher's name, whose public half the build embeds, and one under
# another name. The private keys never leave the build folder. gpg is told that the names are
# UTF-8; it would otherwise read them in the charset of the caller's locale.
if(SOLVANE_TRUST_TEST_CERT AND SOLVANE_INSTALLER_KEY_FILE STREQUAL "")
  set(SOLVANE_TEST_GNUPG_HOME "${CMAKE_BINARY_DIR}/test-signing/gnupg" CACHE INTERNAL "")
  set(_publisher_key "${CMAKE_BINARY_DIR}/test-signing/publisher.asc")
  if(NOT EXISTS "${_publisher_key}")
    find_program(SOLVANE_GPG gpg REQUIRED)
    find_program(SOLVANE_GPGCONF gpgconf REQUIRED)
    file(REMOVE_RECURSE "${SOLVANE_TEST_GNUPG_HOME}")
    file(MAKE_DIRECTORY "${SOLVANE_TEST_GNUPG_HOME}")
    file(CHMOD "${SOLVANE_TEST_GNUPG_HOME}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    foreach(_name "${SOLVANE_INSTALLER_PUBLISHER}" "Someone Else")
      execute_process(
        COMMAND ${SOLVANE_GPG} --batch --utf8-strings --homedir "${SOLVANE_TEST_GNUPG_HOME}"
                --pinentry-mode loopback --passphrase "" --quick-gen-key "${_name}" ed25519 sign never
        RESULT_VARIABLE _gpg_result OUTPUT_QUIET ERROR_QUIET)
      if(NOT _gpg_result EQUAL 0)
        message(FATAL_ERROR "could not generate the test signing key '${_name}' with gpg")
      endif()
    endforeach()
    execute_process(
      COMMAND ${SOLVANE_GPG} --batch --utf8-strings --homedir "${SOLVANE_TEST_GNUPG_HOME}" --armor
              --export "=${SOLVANE_INSTALLER_PUBLISHER}"
      OUTPUT_FILE "${_publisher_key}.part" RESULT_VARIABLE _gpg_result ERROR_QUIET)
    execute_process(COMMAND ${SOLVANE_GPGCONF} --homedir "${SOLVANE_TEST_GNUPG_HOME}" --kill all
                    OUTPUT_QUIET ERROR_QUIET)
    if(NOT _gpg_result EQUAL 0)
      message(FATAL_ERROR "could not export the test publisher key with gpg")
    endif()
    file(RENAME "${_publisher_key}.part" "${_publisher_key}")
  endif()
  set(_installer_key_file "${_publisher_key}")
else()
  set(_installer_key_file "${SOLVANE_INSTALLER_KEY_FILE}")
endif()
set(SOLVANE_INSTALLER_PUBLIC_KEY "")
if(NOT _installer_key_file STREQUAL "")
  file(READ "${_installer_key_file}" SOLVANE_INSTALLER_PUBLIC_KEY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_installer_key_file}")
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/build_settings.hpp.in
               ${CMAKE_BINARY_DIR}/generated/solvane/build_settings.hpp @ONLY)
add_library(build_settings INTERFACE)
target_include_directories(build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)

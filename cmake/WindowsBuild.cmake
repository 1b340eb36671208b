# The Windows cross build, with Debian's mingw-w64. Debian packages no Windows build of ICU,
# libcurl or Brotli, so this build takes what stands without them:
#   textkit        all of it (ICU's UTF-8 macros are header-only);
#   platform       every service, in its Win32 form (platform/windows/);
#   shared_signin  the record, its credential-store entry, the sign-in directory, the device
#                  lock, the sign-out marker and the log line; not the HTTP client, the sign-in
#                  context or sign-out everywhere, which need libcurl, nor the hand-off address,
#                  which reads its next path with urlkit.
# urlkit (ICU's IDNA), framework/core (urlkit, Brotli) and context (framework/core) are left out.
# Header-only libraries (ICU's macros, nlohmann json) come from the host's Debian packages,
# through a folder that exposes only their own include folders.

set(SOLVANE_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SOLVANE_HOST_HEADERS})
foreach(folder unicode nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run tools/install-deps.sh windows")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${SOLVANE_HOST_HEADERS}/${folder} SYMBOLIC)
endforeach()

add_library(textkit STATIC textkit/src/utf8.cpp textkit/src/white_space.cpp textkit/src/percent.cpp)
target_include_directories(textkit PUBLIC ${CMAKE_SOURCE_DIR}/textkit/include)
target_include_directories(textkit SYSTEM PRIVATE ${SOLVANE_HOST_HEADERS})
target_link_libraries(textkit PRIVATE solvane_warnings)

add_subdirectory(platform)

add_library(shared_signin STATIC
  shared-signin/src/store/shared_record.cpp
  shared-signin/src/store/credential_entry.cpp
  shared-signin/src/store/signin_dir.cpp
  shared-signin/src/store/device_lock.cpp
  shared-signin/src/store/signout_marker.cpp
  shared-signin/src/store/last_seen_signout.cpp
  shared-signin/src/report/signin_error.cpp
  shared-signin/src/report/signin_log.cpp)
target_include_directories(shared_signin
  PUBLIC ${CMAKE_SOURCE_DIR}/shared-signin/include
  PRIVATE ${CMAKE_SOURCE_DIR}/shared-signin/src)
target_include_directories(shared_signin SYSTEM PRIVATE ${SOLVANE_HOST_HEADERS})
target_link_libraries(shared_signin PUBLIC platform PRIVATE textkit solvane_warnings)

include(cmake/Layers.cmake)
solvane_check_layer_links()

if(SOLVANE_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()

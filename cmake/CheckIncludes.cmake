# cmake -DROOT=<tree> -P CheckIncludes.cmake
# Fails when a file of a layer includes the public headers of a layer it may not use, or when
# toolkit or operating-system headers appear outside platform/linux, platform/windows and the
# GTK backend, and when the environment is read or changed there (getenv, setenv) rather than
# through platform/environment.hpp. The layers are those of cmake/Layers.cmake.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<tree> -P CheckIncludes.cmake")
endif()

# The folder of each project include prefix ("urlkit/url.hpp" belongs to urlkit/).
set(face_textkit textkit)
set(face_urlkit urlkit)
set(face_platform platform)
set(face_framework framework)
set(face_scripts scripts)
set(face_context context)
set(face_signin shared-signin)
set(face_solvane build_settings)
set(faces textkit urlkit platform framework scripts context signin solvane)

# Headers of the toolkit and of the operating system: only the backends include them.
set(system_header_pattern
    "^(gtk/|gdk/|webkit2/|libsecret/|glib|gio/|unistd\\.h|fcntl\\.h|sys/|poll\\.h|pthread\\.h|spawn\\.h|signal\\.h|dirent\\.h|windows\\.h)")
set(backend_folders platform/linux platform/windows framework/gtk)
# The C library's environment calls: only the backends make them.
set(environment_call_pattern "(^|[^A-Za-z0-9_])(getenv|secure_getenv|setenv|unsetenv|putenv)[ \t]*\\(")

set(failures "")
foreach(folder textkit urlkit platform framework scripts context shared-signin src)
  if(NOT IS_DIRECTORY ${ROOT}/${folder})
    continue()
  endif()
  set(allowed ${folder} ${SOLVANE_LAYER_${folder}})
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.hpp)
  foreach(source IN LISTS sources)
    set(in_backend FALSE)
    foreach(backend IN LISTS backend_folders)
      if(source MATCHES "^${backend}/")
        set(in_backend TRUE)
      endif()
    endforeach()
    if(NOT in_backend)
      file(STRINGS ${ROOT}/${source} calls REGEX "${environment_call_pattern}")
      foreach(call IN LISTS calls)
        string(REGEX MATCH "${environment_call_pattern}" found "${call}")
        string(APPEND failures "\n  ${source}: ${CMAKE_MATCH_2} belongs in platform/")
      endforeach()
    endif()
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
        continue()
      endif()
      set(delimiter "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      if(delimiter STREQUAL "<" AND NOT in_backend AND header MATCHES "${system_header_pattern}")
        string(APPEND failures "\n  ${source}: <${header}> belongs in platform/ or framework/gtk/")
      endif()
      if(NOT delimiter STREQUAL "\"" OR folder STREQUAL "src")
        continue()
      endif()
      string(REGEX MATCH "^[^/]+" prefix "${header}")
      if(NOT prefix IN_LIST faces OR header STREQUAL prefix)
        continue()  # a header of the file's own library
      endif()
      if(NOT face_${prefix} IN_LIST allowed)
        string(APPEND failures "\n  ${source}: \"${header}\" is of ${face_${prefix}}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Layering rules broken (see cmake/Layers.cmake):${failures}")
endif()
message(STATUS "The layers include only what they may use")

# solvane_embed(<target> NAME <symbol> FILE <path> [BROTLI])
# Adds to <target> a generated header <symbol>.hpp that holds the file's bytes as
#   inline constexpr std::array<unsigned char, N> <symbol>
# in namespace solvane::embedded. With BROTLI the bytes are Brotli-compressed at build time.
find_program(SOLVANE_BROTLI_TOOL brotli)

function(solvane_embed target)
  cmake_parse_arguments(EMBED "BROTLI" "NAME;FILE" "" ${ARGN})
  set(out_dir "${CMAKE_BINARY_DIR}/generated/embedded")
  set(header "${out_dir}/${EMBED_NAME}.hpp")
  set(source "${EMBED_FILE}")
  if(NOT IS_ABSOLUTE "${source}")
    set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
  endif()
  set(input "${source}")
  set(depends "${source}")
  if(EMBED_BROTLI)
    if(NOT SOLVANE_BROTLI_TOOL)
      message(FATAL_ERROR "the brotli tool is needed to compress ${EMBED_FILE}")
    endif()
    set(input "${out_dir}/${EMBED_NAME}.br")
    add_custom_command(
      OUTPUT "${input}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
      COMMAND ${SOLVANE_BROTLI_TOOL} --best --force --no-copy-stat -o "${input}" "${source}"
      DEPENDS "${source}"
      COMMENT "Compressing ${EMBED_FILE}")
    set(depends "${input}")
  endif()
  add_custom_command(
    OUTPUT "${header}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${header} -DSYMBOL=${EMBED_NAME}
            -P "${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake"
    DEPENDS "${depends}" "${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake"
    COMMENT "Embedding ${EMBED_FILE}")
  target_sources(${target} PRIVATE "${header}")
  target_include_directories(${target} PUBLIC "${CMAKE_BINARY_DIR}/generated")
endfunction()

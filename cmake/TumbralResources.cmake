# Compresses files with zlib at build time and embeds them in a generated source file.
# Usage: tumbral_embed_resources(<var-prefix> file...) -> ${prefix}_SOURCE
function(tumbral_embed_resources prefix)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${prefix}.cpp)
  set(args)
  foreach(f IN LISTS ARGN)
    get_filename_component(name ${f} NAME)
    list(APPEND args "${name}=${f}")
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND tumbral_embed ${out} ${args}
    DEPENDS tumbral_embed ${ARGN}
    COMMENT "Compressing embedded resources"
    VERBATIM)
  set(${prefix}_SOURCE ${out} PARENT_SCOPE)
endfunction()

# Builds the SQLite language database from the plain-text phrase files.
function(tumbral_language_database target output languages)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TUMBRAL_BIN_DIR}
    COMMAND tumbral_mklang ${output} ${languages} ${ARGN}
    DEPENDS tumbral_mklang ${languages} ${ARGN}
    COMMENT "Building the language database"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

find_program(GLSLC glslc REQUIRED)

# ox_compile_shaders(<target> OUTPUT_DIR <dir> SOURCES a.vert b.frag ...)
# Compiles GLSL to SPIR-V at build time: <dir>/<file name>.spv (a.vert -> a.vert.spv).
# <target> is a custom target that others depend on; the list of outputs is in <target>_OUTPUTS.
function(ox_compile_shaders target)
  cmake_parse_arguments(ARG "" "OUTPUT_DIR" "SOURCES;FLAGS" ${ARGN})
  set(outputs)
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(name ${src} NAME)
    set(out ${ARG_OUTPUT_DIR}/${name}.spv)
    # Kept out of the output folder, which may be the program's run-time folder.
    set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${target}/${name}.d)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR} ${CMAKE_CURRENT_BINARY_DIR}/${target}
      COMMAND ${GLSLC} ${ARG_FLAGS} -MD -MF ${depfile} -o ${out} ${abs}
      DEPENDS ${abs}
      # Rebuilt when a file it #includes changes, too.
      DEPFILE ${depfile}
      COMMENT "glslc ${name}"
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
  set(${target}_OUTPUTS ${outputs} PARENT_SCOPE)
endfunction()

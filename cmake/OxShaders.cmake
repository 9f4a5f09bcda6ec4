find_program(GLSLC glslc REQUIRED)

# ox_compile_shaders(<target> [STEREO_VARIANTS] OUTPUT_DIR <dir> SOURCES a.vert b.frag ...)
# Compiles GLSL to SPIR-V at build time: <dir>/<file name>.spv (a.vert -> a.vert.spv).
# <target> is a custom target that others depend on; the list of outputs is in <target>_OUTPUTS.
function(ox_compile_shaders target)
  cmake_parse_arguments(ARG "STEREO_VARIANTS" "OUTPUT_DIR" "SOURCES;FLAGS" ${ARGN})
  # Stereo shaders come in two variants from one source (shaders/include/stereo_*.glsl): the
  # multiview one in OUTPUT_DIR and the layered one in OUTPUT_DIR/layered.
  set(variants "plain")
  if(ARG_STEREO_VARIANTS)
    set(variants "plain;layered")
  endif()
  set(outputs)
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(name ${src} NAME)
    foreach(variant IN LISTS variants)
      set(out_dir ${ARG_OUTPUT_DIR})
      set(variant_flags -I ${PROJECT_SOURCE_DIR}/shaders/include)
      if(variant STREQUAL "layered")
        set(out_dir ${ARG_OUTPUT_DIR}/layered)
        list(APPEND variant_flags -DLUMORA_LAYERED_STEREO)
      endif()
      set(out ${out_dir}/${name}.spv)
      # Kept out of the output folder, which may be the program's run-time folder.
      set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${target}/${variant}/${name}.d)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir} ${CMAKE_CURRENT_BINARY_DIR}/${target}/${variant}
        COMMAND ${GLSLC} ${ARG_FLAGS} ${variant_flags} -MD -MF ${depfile} -o ${out} ${abs}
        DEPENDS ${abs}
        # Rebuilt when a file it #includes changes, too.
        DEPFILE ${depfile}
        COMMENT "glslc ${name} (${variant})"
        VERBATIM)
      list(APPEND outputs ${out})
    endforeach()
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
  set(${target}_OUTPUTS ${outputs} PARENT_SCOPE)
endfunction()

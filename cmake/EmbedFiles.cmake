# cmake -DOUTPUT=<file.cpp> -DFUNCTION=<name> -DFILES="<path>=<file>;..." -P EmbedFiles.cmake
# Writes a source that assembles each file into read-only data (.incbin) and returns the table
# {path, begin, end} from Lumora::EmbeddedData::<FUNCTION>(). Each file's MD5 is written into
# the source so that compiler caches see a changed file as a changed source.
set(asm "")
set(decls "")
set(table "")
set(index 0)
foreach(entry IN LISTS FILES)
  string(FIND "${entry}" "=" split)
  string(SUBSTRING "${entry}" 0 ${split} path)
  math(EXPR start "${split} + 1")
  string(SUBSTRING "${entry}" ${start} -1 file)
  file(MD5 "${file}" md5)
  set(sym "lumora_embedded_${FUNCTION}_${index}")
  string(APPEND asm "// ${path}: md5 ${md5}\n")
  string(APPEND asm "asm(\".section .rodata\\n.balign 16\\n.global ${sym}_begin\\n${sym}_begin:\\n.incbin \\\"${file}\\\"\\n.global ${sym}_end\\n${sym}_end:\\n.byte 0\\n.previous\\n\");\n")
  string(APPEND decls "extern \"C\" const unsigned char ${sym}_begin[];\nextern \"C\" const unsigned char ${sym}_end[];\n")
  string(APPEND table "    {\"${path}\", ${sym}_begin, ${sym}_end},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated at build time; do not edit.\n#include <Lumora/gui/EmbeddedData.h>\n\n${asm}\n${decls}\nnamespace Lumora::EmbeddedData {\n\nstd::span<const Blob> ${FUNCTION}()\n{\n    static const Blob blobs[] = {\n${table}    };\n    return blobs;\n}\n\n} // namespace Lumora::EmbeddedData\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

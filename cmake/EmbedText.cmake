# Turns a text file into a C++ source that defines it as a character array, so that a resource such as a schema
# is compiled into its library (no resource system in the Qt-free targets). Run as a build step:
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DSYMBOL=Name -DHEADER=path/of/declaring.h -P EmbedText.cmake
# The text goes into a raw string literal; the output is rewritten only when it changes.
file(READ "${INPUT}" _text)
set(_delimiter "embedded_text")
string(FIND "${_text}" ")${_delimiter}\"" _clash)
if(NOT _clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw-string delimiter )${_delimiter}\"")
endif()
get_filename_component(_name "${INPUT}" NAME)
set(_source "// Generated from ${_name} by cmake/EmbedText.cmake: edit the source file, not this one.\n")
string(APPEND _source "#include \"${HEADER}\"\n\nnamespace quorvel {\n\n")
string(APPEND _source "const char ${SYMBOL}[] = R\"${_delimiter}(${_text})${_delimiter}\";\n\n}  // namespace quorvel\n")
file(WRITE "${OUTPUT}.tmp" "${_source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

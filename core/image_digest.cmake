# Writes the SHA-256 of the embedded image into a source file, when the program is built, so
# that the programs name their image without reading it at run time.
#   cmake -DIMAGE=FILE -DOUTPUT=FILE.cpp -P image_digest.cmake
# The file is rewritten only when the digest changes: an image rebuilt with the same bytes
# recompiles nothing.
file(SHA256 "${IMAGE}" digest)
string(CONCAT text
  "// Generated from the embedded image when the program was built.\n"
  "#include \"core/image_resource.h\"\n\n"
  "namespace norvane {\n"
  "extern const char kEmbeddedImageSha256[] = \"${digest}\";\n"
  "}  // namespace norvane\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")

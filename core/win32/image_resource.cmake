# Windows: the firmware image travels as resource "BIN" 8 of each program (resources/image.rc).
#
# The script is compiled once into an object, and every executable that links the engine gets that
# object as a source of its own (a resource object inside a static library would never be linked
# in, since nothing refers to it). The desktop program sets the target property
# NORVANE_FULL_RESOURCES and links resources/norvane.rc instead, which holds the image together
# with the icon, the logo, the version information and the manifest.
set(NORVANE_RESOURCE_GENERATED ${CMAKE_BINARY_DIR}/generated)
file(TO_CMAKE_PATH "${NORVANE_IMAGE_PATH}" NORVANE_RC_IMAGE_PATH)
configure_file(${CMAKE_CURRENT_LIST_DIR}/resource_paths.h.in
               ${NORVANE_RESOURCE_GENERATED}/resource_paths.h @ONLY)

# norvane_compile_resources(OUTPUT SCRIPT DEPENDS...): one resource script to a COFF object.
function(norvane_compile_resources output script)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_RC_COMPILER} -I ${CMAKE_BINARY_DIR}/generated -I ${PROJECT_SOURCE_DIR}/resources
            -i ${script} -O coff -o ${output}
    DEPENDS ${script} ${CMAKE_BINARY_DIR}/generated/resource_paths.h ${ARGN}
    COMMENT "Compiling resources ${script}"
    VERBATIM)
endfunction()

set(NORVANE_IMAGE_RESOURCE_OBJECT ${NORVANE_RESOURCE_GENERATED}/image_resource.o)
norvane_compile_resources(${NORVANE_IMAGE_RESOURCE_OBJECT} ${PROJECT_SOURCE_DIR}/resources/image.rc
                          ${NORVANE_IMAGE_PATH})
add_custom_target(norvane_image_resource_object DEPENDS ${NORVANE_IMAGE_RESOURCE_OBJECT})
add_dependencies(norvane_image_resource_object norvane_image_file)
add_dependencies(norvane_embedded_image norvane_image_resource_object)

target_sources(norvane_embedded_image INTERFACE
  "$<$<AND:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<NOT:$<BOOL:$<TARGET_PROPERTY:NORVANE_FULL_RESOURCES>>>>:${NORVANE_IMAGE_RESOURCE_OBJECT}>")

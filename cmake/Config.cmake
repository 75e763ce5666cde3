# The configuration folder of the installation root: the authored files of Config/ and
# the pictures that the generator draws.
add_custom_target(veltrin_config ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/Config ${VELTRIN_CONFIG_DIR}
  # Where the project manager's file dialog opens for each language; empty when installed.
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELTRIN_CONFIG_DIR}/Project/1033/Custom
          ${VELTRIN_CONFIG_DIR}/Project/1042/Custom
  COMMENT "Copying the configuration folder into the installation root")

# The generator reads the copied picture and sensor lists and draws every picture the
# picture list names into Config/MultiMedia. It runs on every build, like the copy, and
# rewrites only the files whose bytes change.
add_custom_target(veltrin_pictures ALL
  COMMAND $<TARGET_FILE:picturegen> ${VELTRIN_CONFIG_DIR}
  COMMENT "Drawing the pictures of the configuration folder")
add_dependencies(veltrin_pictures veltrin_config picturegen)

# The sensor sounds, one short tone a sensor and language, made from the copied language
# and sensor lists into Config/MultiMedia/Sound. Like the pictures, only changed files are
# rewritten.
add_custom_target(veltrin_sounds ALL
  COMMAND $<TARGET_FILE:soundgen> ${VELTRIN_CONFIG_DIR}
  COMMENT "Making the sensor sounds of the configuration folder")
add_dependencies(veltrin_sounds veltrin_config soundgen)

install(DIRECTORY ${VELTRIN_CONFIG_DIR}/ DESTINATION Config)

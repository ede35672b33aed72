# The host build's last step: host-outputs.stamp, written once every output target is done, so a
# consuming build trusts only outputs that are complete.
get_property(output_targets GLOBAL PROPERTY MIRATY_HOST_OUTPUT_TARGETS)
add_custom_command(OUTPUT ${MIRATY_OUTPUTS}/host-outputs.stamp
  COMMAND ${CMAKE_COMMAND} -E touch ${MIRATY_OUTPUTS}/host-outputs.stamp
  DEPENDS ${output_targets}
  COMMENT "All host outputs are complete" VERBATIM)
add_custom_target(miraty_host_stamp ALL DEPENDS ${MIRATY_OUTPUTS}/host-outputs.stamp)
add_dependencies(miraty_host_stamp ${output_targets})

# What each Debian package holds beside its programs, as Debian's policy asks: the copyright
# file (machine-readable), changelog.Debian.gz and a manual page for every program, all
# compressed with gzip -9n. The app's page is written by hand (the app has no --help); the
# tools' pages are made at build time from their --help by help2man, a cross build's programs
# run under its emulator. miraty's postrm removes on purge what the development server wrote
# into the install directory beside the packaged files.
find_program(MIRATY_HELP2MAN help2man REQUIRED)
find_program(MIRATY_GZIP gzip REQUIRED)
set(debian_source ${CMAKE_SOURCE_DIR}/cmake/debian)
set(debian_out ${CMAKE_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${debian_out}/man)

function(miraty_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "${MIRATY_GZIP} -9nc \"$1\" > \"$2\"" gzip ${source} ${output}
    DEPENDS ${source} VERBATIM)
endfunction()

miraty_gzip(${debian_source}/changelog ${debian_out}/changelog.Debian.gz)
miraty_gzip(${debian_source}/miraty.1 ${debian_out}/man/miraty.1.gz)
set(debian_outputs ${debian_out}/changelog.Debian.gz ${debian_out}/man/miraty.1.gz)

# Each tool's page from its --help: program, one-line name.
set(tool_pages
  "miraty-devserver|development server for Miraty: sample content over https, report cards over http"
  "miraty-preview|play a Miraty movie file the way the app does, or check a folder of them"
  "miraty-provision|write the learner record into a Miraty database"
  "miraty-report-server|Miraty report service: the pupils' report cards and the teachers' pages")
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator_words)
set(tool_man_pages "")
foreach(page IN LISTS tool_pages)
  string(REPLACE "|" ";" page "${page}")
  list(GET page 0 program)
  list(GET page 1 name)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(output ${debian_out}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "\"$1\" --no-info --no-discard-stderr --section=1 --version-string=\"$2\" --name=\"$3\" \"$4\" | \"$5\" -9n > \"$6\""
      help2man ${MIRATY_HELP2MAN} ${PROJECT_VERSION} ${name}
      "${emulator_words} $<TARGET_FILE:${program}>" ${MIRATY_GZIP} ${output}
    DEPENDS ${program}
    COMMENT "Writing the manual page of ${program}" VERBATIM)
  list(APPEND tool_man_pages ${output})
endforeach()
add_custom_target(miraty_debian_files ALL DEPENDS ${debian_outputs} ${tool_man_pages})

set(man_dir ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${debian_out}/man/miraty.1.gz DESTINATION ${man_dir} COMPONENT app)
install(FILES ${tool_man_pages} DESTINATION ${man_dir} COMPONENT tools)
foreach(component_package IN ITEMS "app|miraty" "tools|miraty-tools")
  string(REPLACE "|" ";" component_package "${component_package}")
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  install(FILES ${debian_source}/copyright ${debian_out}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

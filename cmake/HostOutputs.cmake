# The host-tools build this build consumes: MIRATY_HOST_DIR, or <build>/host kept by this build
# itself. A missing one is configured and built here, once; afterwards every build of this tree
# brings it up to date first (a no-op when nothing changed), so an edited generator or catalogue
# reaches the app in one build. Sets MIRATY_HOST_OUTPUTS (its outputs folder) and offers
# miraty_ship() for the files the install directory takes from it.
if(MIRATY_HOST_DIR)
  get_filename_component(MIRATY_HOST_BUILD ${MIRATY_HOST_DIR} ABSOLUTE BASE_DIR ${CMAKE_BINARY_DIR})
else()
  set(MIRATY_HOST_BUILD ${CMAKE_BINARY_DIR}/host)
endif()
set(MIRATY_HOST_OUTPUTS ${MIRATY_HOST_BUILD}/outputs)
set(MIRATY_HOST_STAMP ${MIRATY_HOST_OUTPUTS}/host-outputs.stamp)

cmake_host_system_information(RESULT host_cores QUERY NUMBER_OF_LOGICAL_CORES)
if(host_cores GREATER 4)
  set(host_cores 4)
endif()
set(MIRATY_HOST_JOBS ${host_cores} CACHE STRING "Parallel jobs of the host-tools build")

if(NOT EXISTS ${MIRATY_HOST_BUILD}/CMakeCache.txt)
  message(STATUS "Configuring the host tools in ${MIRATY_HOST_BUILD}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${MIRATY_HOST_BUILD}
            -G ${CMAKE_GENERATOR} -DMIRATY_HOST_TOOLS=ON -DCMAKE_BUILD_TYPE=Release
            -DMIRATY_WARNINGS_AS_ERRORS=${MIRATY_WARNINGS_AS_ERRORS}
    OUTPUT_QUIET RESULT_VARIABLE host_result)
  if(host_result)
    message(FATAL_ERROR "Configuring the host tools in ${MIRATY_HOST_BUILD} failed")
  endif()
endif()
if(NOT EXISTS ${MIRATY_HOST_STAMP})
  message(STATUS "Building and running the host tools in ${MIRATY_HOST_BUILD}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${MIRATY_HOST_BUILD} -j ${MIRATY_HOST_JOBS}
    RESULT_VARIABLE host_result)
  if(host_result OR NOT EXISTS ${MIRATY_HOST_STAMP})
    message(FATAL_ERROR "The host tools in ${MIRATY_HOST_BUILD} did not finish")
  endif()
endif()

# The host outputs this build reads, known to the build as made by the refresh below.
file(GLOB_RECURSE MIRATY_HOST_SCREENS CONFIGURE_DEPENDS
  RELATIVE ${MIRATY_HOST_OUTPUTS}/screens ${MIRATY_HOST_OUTPUTS}/screens/*)
set(host_byproducts ${MIRATY_HOST_STAMP})
foreach(file IN LISTS MIRATY_HOST_SCREENS)
  list(APPEND host_byproducts ${MIRATY_HOST_OUTPUTS}/screens/${file})
endforeach()
foreach(file db/brimo.idf banner/default.jpg deploy/digests.txt content/server.stamp)
  list(APPEND host_byproducts ${MIRATY_HOST_OUTPUTS}/${file})
endforeach()
foreach(n RANGE 1 8)
  list(APPEND host_byproducts ${MIRATY_HOST_OUTPUTS}/sounds/vp${n}.wav)
endforeach()
add_custom_target(miraty_host_outputs ALL
  COMMAND ${CMAKE_COMMAND} --build ${MIRATY_HOST_BUILD} -j ${MIRATY_HOST_JOBS}
  BYPRODUCTS ${host_byproducts}
  COMMENT "Bringing the host tools' outputs up to date"
  USES_TERMINAL VERBATIM)

# Ships <host outputs>/<relative>: staged at ${MIRATY_SHARE}/<relative> for the tests and the
# build tree's app, and installed at the same place below the install prefix.
function(miraty_ship relative)
  get_filename_component(folder ${relative} DIRECTORY)
  set(staged ${MIRATY_SHARE}/${relative})
  add_custom_command(OUTPUT ${staged}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MIRATY_HOST_OUTPUTS}/${relative} ${staged}
    DEPENDS ${MIRATY_HOST_OUTPUTS}/${relative}
    COMMENT "Staging ${relative}" VERBATIM)
  string(MAKE_C_IDENTIFIER "miraty_ship_${relative}" target)
  add_custom_target(${target} DEPENDS ${staged})
  add_dependencies(miraty_install_dir ${target})
  install(FILES ${MIRATY_HOST_OUTPUTS}/${relative}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/miraty/${folder} COMPONENT app)
endfunction()

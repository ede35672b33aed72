# Sample movies remade in a build are packed in that same build, and the app build checks the
# movies again whenever the packs are made again (a movie a producer copied in included): each
# edge must name the stamp it follows as an input that makes it out of date, not order-only.
#   cmake -DNINJA=... -DHOST_BUILD=... -DAPP_BUILD=... -P packs_follow_movies.cmake

function(expect_input build output input)
  execute_process(COMMAND ${NINJA} -C ${build} -t query ${output}
    OUTPUT_VARIABLE answer RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(rc)
    message(FATAL_ERROR "ninja cannot query ${output} in ${build}: ${errors}")
  endif()
  string(REGEX MATCH "  input: [^\n]*\n(    [^\n]*\n)*" inputs "${answer}")
  string(REPLACE "\n" ";" lines "${inputs}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^    (\\| )?([^| ][^ ]*/)?${input}$")
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${output} in ${build} is not remade when ${input} is:\n${answer}")
endfunction()

expect_input(${HOST_BUILD} outputs/content/server.stamp outputs/content/movies.stamp)
expect_input(${APP_BUILD} content/movies-check.txt outputs/content/server.stamp)

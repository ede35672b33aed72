# Runs the movie bundle fuzzer for a bounded number of inputs from a fixed seed, on a fresh
# corpus of real movie files: sample movies (zlib, format 1) and bundles made here with rcc's
# defaults (zstd, format 3) and without compression.
#   cmake -DFUZZER=... -DRCC=... -DSEEDS=a,b -DTEMPLATE=main.qml -DWORK=dir -DRUNS=n -P run_fuzzer.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/src)
set(n 0)
string(REPLACE "," ";" seeds "${SEEDS}")
foreach(seed IN LISTS seeds)
  if(EXISTS ${seed})
    math(EXPR n "${n} + 1")
    file(COPY_FILE ${seed} ${WORK}/corpus/sample${n})
  endif()
endforeach()
file(COPY_FILE ${TEMPLATE} ${WORK}/src/main.qml)
file(WRITE ${WORK}/src/data.js ".pragma library\nvar words = \"hello\";\n")
file(MAKE_DIRECTORY ${WORK}/src/parts)
file(WRITE ${WORK}/src/parts/a.txt "a small file in a folder")
file(WRITE ${WORK}/src/movie.qrc
  "<RCC><qresource prefix=\"/\"><file>main.qml</file><file>data.js</file><file>parts/a.txt</file></qresource></RCC>")
execute_process(COMMAND ${RCC} --binary -o ${WORK}/corpus/zstd movie.qrc WORKING_DIRECTORY ${WORK}/src
  RESULT_VARIABLE rc1)
execute_process(COMMAND ${RCC} --binary --no-compress -o ${WORK}/corpus/plain movie.qrc
  WORKING_DIRECTORY ${WORK}/src RESULT_VARIABLE rc2)
if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
  message(FATAL_ERROR "rcc could not make the fuzzer's seed bundles")
endif()
execute_process(COMMAND ${FUZZER} -seed=1 -runs=${RUNS} -max_len=65536 -print_final_stats=1
  ${WORK}/corpus RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the movie bundle fuzzer found a fault (exit ${rc})")
endif()

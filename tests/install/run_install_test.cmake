cmake_minimum_required(VERSION 3.25)
# Installs the build tree into a fresh prefix, then builds and runs the
# consumer (dsp and the Corvane engine) through find_package(Corvane CONFIG)
# and through pkg-config, and runs the installed dspcat (found through its
# own run path) on the file the consumer wrote.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGV}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
# Both libraries side by side, with the engine's header.
file(GLOB_RECURSE dsplib ${prefix}/libdsp.so)
file(GLOB_RECURSE enginelib ${prefix}/libCorvane.so)
if(NOT dsplib OR NOT enginelib)
  message(FATAL_ERROR "libdsp.so or libCorvane.so not installed: ${dsplib} ${enginelib}")
endif()
get_filename_component(dspdir ${dsplib} DIRECTORY)
get_filename_component(enginedir ${enginelib} DIRECTORY)
if(NOT dspdir STREQUAL enginedir)
  message(FATAL_ERROR "libCorvane.so is not beside libdsp.so: ${enginedir} vs ${dspdir}")
endif()
if(NOT EXISTS ${prefix}/include/engine/corvane.h)
  message(FATAL_ERROR "engine header not installed")
endif()

# CMake package.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/cmake-build -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_COMPILER=${C_COMPILER})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/consumer ${WORK_DIR}/sum.bin)
run(${WORK_DIR}/cmake-build/example_host)

# pkg-config.
find_program(PKG_CONFIG pkg-config pkgconf REQUIRED)
file(GLOB_RECURSE pcfiles ${prefix}/*/Corvane.pc)
list(GET pcfiles 0 pc)
get_filename_component(pcdir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
# Corvane requires verira: its flags bring -ldsp along.
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs Corvane OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know Corvane")
endif()
if(NOT flags MATCHES "-ldsp")
  message(FATAL_ERROR "pkg-config Corvane does not bring dsp: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
get_filename_component(libdir ${pcdir} DIRECTORY)
run(${C_COMPILER} -std=c99 -Wall -Wextra -Werror ${SOURCE_DIR}/consumer.c ${flags}
    -lm -Wl,-rpath,${libdir} -o ${WORK_DIR}/consumer-pc)
run(${WORK_DIR}/consumer-pc)

# The installed tool starts from the prefix alone (no library path set) and
# reads what the consumer wrote.
execute_process(COMMAND ${prefix}/bin/dspcat -f display ${WORK_DIR}/sum.bin
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "[3/1] 2,0 4,0 6,0\n")
  message(FATAL_ERROR "installed dspcat: status ${rc}\n${out}\n${err}")
endif()

# End-to-end runs of the dspcat tool on real files: text to binary and back,
# the display form, summaries, standard input, and the errors a user meets.
# -DDSPCAT=<tool> -DWORK_DIR=<scratch dir> [-DEMULATOR=<cmd|args>]
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures 0)

# run(NAME <name> RC <status> [INPUT <file>] ARGS ...): runs the tool, keeps
# its output in out_<name> / err_<name>, and checks the exit status.
function(run)
  cmake_parse_arguments(R "" "NAME;RC;INPUT" "ARGS" ${ARGN})
  set(input)
  if(R_INPUT)
    set(input INPUT_FILE ${R_INPUT})
  endif()
  execute_process(COMMAND ${emulator} ${DSPCAT} ${R_ARGS} ${input}
                  WORKING_DIRECTORY ${WORK_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(out_${R_NAME} "${out}" PARENT_SCOPE)
  set(err_${R_NAME} "${err}" PARENT_SCOPE)
  if(NOT rc EQUAL R_RC)
    message(SEND_ERROR "${R_NAME}: exit status ${rc}, expected ${R_RC}\n${err}")
  endif()
endfunction()

function(expect name actual expected)
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "${name}:\n--- got\n${actual}\n--- expected\n${expected}")
  endif()
endfunction()

function(expect_match name actual regex)
  if(NOT actual MATCHES "${regex}")
    message(SEND_ERROR "${name}: '${actual}' does not match '${regex}'")
  endif()
endfunction()

set(banner "#DSP ASCII data from libdsp package")
set(two "${banner}\n#DSP points = 2\n#DSP complex = 0\n#DSP type = 8\n#DSP delta = 0.5\n1\n2\n")
string(APPEND two "${banner}\n#DSP points = 2\n#DSP complex = 1\n#DSP type = 8\n#DSP delta = 0.25\n1 2\n-3.5 0\n")
file(WRITE ${WORK_DIR}/two.txt "${two}")

run(NAME help RC 0 ARGS --help)
expect_match(help "${out_help}" "^Usage: dspcat")

# Text to binary: the first vector is the documented 40-byte file.
run(NAME to_binary RC 0 ARGS -f binary -o two.bin two.txt)
file(READ ${WORK_DIR}/two.bin hex HEX)
string(SUBSTRING "${hex}" 0 80 first)
expect(binary_bytes "${first}"
       "be3003eb080400000200000000000000000000000000e03f000000000000f03f0000000000000040")

# And back: the text comes out exactly as it went in.
run(NAME to_text RC 0 ARGS two.bin)
expect(round_trip "${out_to_text}" "${two}")

run(NAME display RC 0 ARGS --format=display two.bin two.txt)
expect(display "${out_display}" "[2/0.5] 1 2\n[2/0.25] 1,2 -3.5,0\n[2/0.5] 1 2\n[2/0.25] 1,2 -3.5,0\n")

run(NAME samples_only RC 0 ARGS -H two.txt)
expect(samples_only "${out_samples_only}" "1\n2\n1 2\n-3.5 0\n")

run(NAME summary RC 0 ARGS -s two.txt)
expect(summary "${out_summary}"
       "two.txt: vector 1: points 2, real, delta 0.5, min 1, max 2, mean 1.5\ntwo.txt: vector 2: points 2, complex, delta 0.25, min 1,2, max -3.5,0, mean -1.25,1\n")

run(NAME stdin RC 0 INPUT ${WORK_DIR}/two.bin ARGS -s -)
expect_match(stdin "${out_stdin}" "^\\(standard input\\): vector 1: points 2, real")

# Errors: a clear message and a non-zero status.
file(WRITE ${WORK_DIR}/bad.txt "1\n2\nthree\n")
run(NAME bad_file RC 1 ARGS bad.txt)
expect_match(bad_file "${err_bad_file}" "dspcat: bad.txt: vector 1: not a valid vector")

file(WRITE ${WORK_DIR}/short.txt "#DSP points = 3\n1\n2\n")
run(NAME short_file RC 1 ARGS short.txt)
expect_match(short_file "${err_short_file}" "short.txt: vector 1")

run(NAME missing RC 1 ARGS no-such-file)
expect_match(missing "${err_missing}" "dspcat: no-such-file: cannot open")

run(NAME bad_format RC 2 ARGS -f hex two.txt)
expect_match(bad_format "${err_bad_format}" "unknown format 'hex'")
run(NAME bad_option RC 2 ARGS --frobnicate)

# A file that cannot be read (here a directory) says why.
file(MAKE_DIRECTORY ${WORK_DIR}/subdir)
run(NAME unreadable RC 1 ARGS subdir)
expect_match(unreadable "${err_unreadable}" "dspcat: subdir: vector 1: read error: ")

# The output may not be one of the inputs: it would be truncated unread.
file(WRITE ${WORK_DIR}/keep.txt "1\n2\n")
run(NAME onto_input RC 2 ARGS -f binary -o keep.txt two.txt keep.txt)
expect_match(onto_input "${err_onto_input}" "dspcat: keep.txt: input file is the output file")
file(READ ${WORK_DIR}/keep.txt kept)
expect(onto_input_kept "${kept}" "1\n2\n")

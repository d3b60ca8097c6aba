# The corvane-sweep program itself: with no options it writes trace.svg in
# the working directory, a well-formed SVG document with its axes labelled;
# bad usage exits with 2.
# -DSWEEP=<program> -DWORK_DIR=<scratch dir> -DPYTHON=<python3> [-DEMULATOR=<cmd|args>]
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

execute_process(COMMAND ${emulator} ${SWEEP} WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "corvane-sweep with no options: exit status ${rc}\n${err}")
endif()
if(NOT out MATCHES "6 steps, 51 bins per step, window 91 samples, FFT 128")
  message(FATAL_ERROR "unexpected summary:\n${out}")
endif()
if(NOT EXISTS ${WORK_DIR}/trace.svg)
  message(FATAL_ERROR "no trace.svg written")
endif()

# Well-formed XML, an svg root, both axis titles and the trace polyline.
execute_process(COMMAND ${PYTHON} -c "
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
ns = '{http://www.w3.org/2000/svg}'
assert root.tag == ns + 'svg', root.tag
texts = [t.text for t in root.iter(ns + 'text')]
assert 'Frequency' in texts and 'Level (dBFS)' in texts, texts
assert any(t and t.endswith('MHz') for t in texts), texts
line = next(root.iter(ns + 'polyline'))
assert len(line.get('points').split()) == 137
" ${WORK_DIR}/trace.svg RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "trace.svg is not the expected SVG:\n${err}")
endif()

execute_process(COMMAND ${emulator} ${SWEEP} --points nine WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "--points")
  message(FATAL_ERROR "bad usage: exit status ${rc}, expected 2, with a message naming --points\n${err}")
endif()

# Runs skingen into a scratch folder: it fails when any picture does not read back as
# written (format, size, bits per pixel, exact pixels for PNG and BMP, seams). Then the
# resource list it writes must be the committed one, so a renamed or added picture cannot
# be left out of assets/.
#   cmake -DSKINGEN=... -DOUT_DIR=... -DCOMMITTED_QRC=... -P check_assets.cmake
file(REMOVE_RECURSE "${OUT_DIR}")
execute_process(COMMAND "${SKINGEN}" --out "${OUT_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "skingen failed (${result}):\n${output}")
endif()
file(READ "${OUT_DIR}/assets.qrc" written)
file(READ "${COMMITTED_QRC}" committed)
if(NOT written STREQUAL committed)
    message(FATAL_ERROR "skingen lists other pictures than assets/assets.qrc; "
                        "run skingen --out assets and commit the result.\n${written}")
endif()

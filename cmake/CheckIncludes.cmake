# Run by CTest (cmake -P): every #include "…" of a library's sources may name only a header of
# its own folder or of a folder on a lower floor. Linking is checked at configure time
# (Floors.cmake); this catches what links nothing, such as a header-only file of a higher floor.
#
#   -DSOURCE_DIR=the checkout  -DFLOORS="base=0;store=1;…" (from corvatin_floor)

if(NOT SOURCE_DIR OR NOT FLOORS)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=… -DFLOORS=folder=floor;… -P CheckIncludes.cmake")
endif()

# Which floored folder holds each header name.
set(folders "")
foreach(pair IN LISTS FLOORS)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 folder)
    list(GET parts 1 floor)
    set(floor_of_${folder} ${floor})
    list(APPEND folders ${folder})
    file(GLOB headers RELATIVE "${SOURCE_DIR}/${folder}" "${SOURCE_DIR}/${folder}/*.h")
    foreach(header IN LISTS headers)
        set(home_of_${header} ${folder})
    endforeach()
endforeach()

set(faults 0)
foreach(folder IN LISTS folders)
    file(GLOB sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" named "${line}")
            get_filename_component(name "${named}" NAME)
            # Generated form headers and the file's own folder are always fine.
            if(NOT DEFINED home_of_${name} OR home_of_${name} STREQUAL folder)
                continue()
            endif()
            set(home ${home_of_${name}})
            if(NOT floor_of_${home} LESS floor_of_${folder})
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
                message(SEND_ERROR "${shown} (floor ${floor_of_${folder}}) includes ${named} of "
                    "${home}/ (floor ${floor_of_${home}}): a file uses only the floors below its own")
                math(EXPR faults "${faults} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()
if(faults GREATER 0)
    message(FATAL_ERROR "${faults} include(s) reach a floor at or above their own")
endif()
message(STATUS "every include stays below its file's floor")

# The program's libraries stand on floors: base (0); store, sheets, net (1); check (2);
# partslist and ui (3); the pages catalogue, history, online, reference (4); app (5). A library may use only
# libraries on floors below its own, never one beside or above it; the configure step stops
# when one does. Headers follow: a library sees only the include folders of what it links.

set_property(GLOBAL PROPERTY CORVATIN_FLOORED_LIBRARIES "")

# Puts a library on its floor.
function(corvatin_floor target floor)
    set_property(TARGET ${target} PROPERTY CORVATIN_FLOOR ${floor})
    set_property(GLOBAL APPEND PROPERTY CORVATIN_FLOORED_LIBRARIES ${target})
endfunction()

# The floors by folder, "base=0;store=1;…", for the include check run by CTest
# (cmake/CheckIncludes.cmake).
function(corvatin_floors_by_folder out)
    get_property(libraries GLOBAL PROPERTY CORVATIN_FLOORED_LIBRARIES)
    set(pairs "")
    foreach(library IN LISTS libraries)
        get_target_property(floor ${library} CORVATIN_FLOOR)
        get_target_property(dir ${library} SOURCE_DIR)
        file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
        list(APPEND pairs "${folder}=${floor}")
    endforeach()
    set(${out} "${pairs}" PARENT_SCOPE)
endfunction()

# Stops the configure step at a library that links one on its own floor or above.
function(corvatin_check_floors)
    get_property(libraries GLOBAL PROPERTY CORVATIN_FLOORED_LIBRARIES)
    foreach(library IN LISTS libraries)
        get_target_property(floor ${library} CORVATIN_FLOOR)
        get_target_property(links ${library} LINK_LIBRARIES)
        if(NOT links)
            continue()
        endif()
        foreach(link IN LISTS links)
            if(NOT TARGET ${link})
                continue()
            endif()
            get_target_property(linkFloor ${link} CORVATIN_FLOOR)
            if(linkFloor STREQUAL "linkFloor-NOTFOUND")
                continue()
            endif()
            if(NOT linkFloor LESS floor)
                message(FATAL_ERROR "${library} (floor ${floor}) links ${link} (floor "
                    "${linkFloor}): a library uses only the floors below its own")
            endif()
        endforeach()
    endforeach()
endfunction()

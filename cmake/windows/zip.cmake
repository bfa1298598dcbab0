# cmake -P zip.cmake: packs the Windows program into a zip a user unpacks and plays. Given
# EXECUTABLE, DATA (the data set's folder), DLL_DIRS, LICENCES (one folder a library), README,
# OBJDUMP, FOLDER (the zip's top folder) and ZIP (the file written).
set(staging ${CMAKE_CURRENT_BINARY_DIR}/${FOLDER})
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging})

# The DLLs the program loads, found as Windows would, beside it or in the library and compiler
# folders; the system's own (kernel32, msvcrt, user32, ...) are the ones found nowhere here.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${EXECUTABLE}
  DIRECTORIES ${DLL_DIRS}
  RESOLVED_DEPENDENCIES_VAR dlls
  UNRESOLVED_DEPENDENCIES_VAR system_dlls)
file(COPY ${EXECUTABLE} ${dlls} DESTINATION ${staging})

# The data set in data\, where the program looks when the folder it starts in has no maps\.
foreach(part IN ITEMS maps sprites music)
  file(COPY ${DATA}/${part} DESTINATION ${staging}/data)
endforeach()
file(COPY ${LICENCES}/ DESTINATION ${staging}/licences)
# Notepad and every Windows editor read CR LF.
file(READ ${README} readme)
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${staging}/README.txt "${readme}")

file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${FOLDER}
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} COMMAND_ERROR_IS_FATAL ANY)
list(JOIN dlls ", " dll_list)
message(STATUS "${ZIP}: zobravine.exe with ${dll_list}")

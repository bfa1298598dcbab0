# cmake -P zip.cmake: packs the Windows program into a zip a user unpacks and plays. Given
# EXECUTABLE, DATA (the data set's folder), DLL_DIRS, LICENCES (one folder a library), README,
# OBJDUMP, STRIP, FOLDER (the zip's top folder) and ZIP (the file written).
cmake_minimum_required(VERSION 3.25)
set(staging ${CMAKE_CURRENT_BINARY_DIR}/${FOLDER})
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging})

# The DLLs the program loads, and the DLLs those load, found as Windows would, in the library and
# compiler folders, by name whatever its case; the system's own (kernel32, msvcrt, user32, ...)
# are the ones found in none of them.
set(available)
foreach(folder IN LISTS DLL_DIRS)
  file(GLOB folder_dlls ${folder}/*.dll)
  list(APPEND available ${folder_dlls})
endforeach()
set(dlls)
set(pending ${EXECUTABLE})
while(pending)
  list(POP_FRONT pending binary)
  execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
  foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" name "${import}")
    string(TOLOWER "${name}" name)
    foreach(candidate IN LISTS available)
      get_filename_component(candidate_name ${candidate} NAME)
      string(TOLOWER "${candidate_name}" candidate_name)
      if(candidate_name STREQUAL name AND NOT candidate IN_LIST dlls)
        list(APPEND dlls ${candidate})
        list(APPEND pending ${candidate})
      endif()
    endforeach()
  endforeach()
endwhile()
file(COPY ${EXECUTABLE} ${dlls} DESTINATION ${staging})
# Without their symbols and debugging sections (Debian's libstdc++ DLL alone carries 22 MB).
file(GLOB binaries ${staging}/*.exe ${staging}/*.dll)
execute_process(COMMAND ${STRIP} --strip-unneeded ${binaries} COMMAND_ERROR_IS_FATAL ANY)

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
set(dll_names)
foreach(dll IN LISTS dlls)
  get_filename_component(dll_name ${dll} NAME)
  list(APPEND dll_names ${dll_name})
endforeach()
list(JOIN dll_names ", " dll_list)
message(STATUS "${ZIP}: zobravine.exe with ${dll_list}")

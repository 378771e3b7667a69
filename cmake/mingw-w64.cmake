# Cross build of the Windows program with MinGW-w64 from Debian (posix threads: the default
# thread model has no std::thread or std::mutex). Statically linked, so that Korvalen.exe needs
# only Windows' own DLLs. KORVALEN_WINDOWS_DEPS names the folder whose include/ holds the
# header-only Boost.Beast/Asio and nlohmann-json for this build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KORVALEN_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVALEN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVALEN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVALEN_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVALEN_TRIPLE} ${KORVALEN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib linked in, not zlib1.dll; the C++ runtime too.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Sockets, the random source, COM memory and the shell's functions.
set(CMAKE_CXX_STANDARD_LIBRARIES
    "-lws2_32 -lmswsock -liphlpapi -lbcrypt -lole32 -luuid -lshell32 -luser32 -lgdi32 -ladvapi32 -lkernel32")
# Tests of the Windows build run under Wine (also when CTest lists them).
find_program(KORVALEN_WINE wine)
if(KORVALEN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVALEN_WINE})
endif()

# The program itself is a GUI-subsystem executable named Korvalen.exe with a UTF-16 entry
# (wWinMain, in src/app/main_win32.cpp), its version resource (the project's version filled in),
# its icon and its manifest. The targets exist only at the end of the top folder, so the
# settings are applied then.
function(korvalen_windows_program)
  if(NOT TARGET korvalen)
    return()
  endif()
  set(rc ${CMAKE_BINARY_DIR}/generated/korvalen.rc)
  configure_file(${CMAKE_SOURCE_DIR}/assets/korvalen.rc.in ${rc} @ONLY)
  set(res ${CMAKE_BINARY_DIR}/generated/korvalen_rc.o)
  add_custom_command(
    OUTPUT ${res}
    COMMAND ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff
            -I ${CMAKE_SOURCE_DIR}/assets -i ${rc} -o ${res}
    DEPENDS ${rc} ${CMAKE_SOURCE_DIR}/assets/korvalen.ico
            ${CMAKE_SOURCE_DIR}/assets/korvalen.manifest
    COMMENT "Version resource, icon and manifest" VERBATIM)
  set_source_files_properties(${res} PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
  target_sources(korvalen PRIVATE ${res})
  set_target_properties(korvalen PROPERTIES OUTPUT_NAME Korvalen WIN32_EXECUTABLE ON)
  target_link_options(korvalen PRIVATE -municode)
endfunction()
get_property(korvalen_windows_hooked GLOBAL PROPERTY KORVALEN_WINDOWS_HOOKED)
if(NOT korvalen_windows_hooked)
  set_property(GLOBAL PROPERTY KORVALEN_WINDOWS_HOOKED ON)
  cmake_language(DEFER CALL korvalen_windows_program)
endif()

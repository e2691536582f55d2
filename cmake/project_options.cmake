# Sources are UTF-8; every text the program shows or writes is GBK. Each of
# our targets links this; third-party code (GoogleTest) keeps its own options.
# Clang (the fuzzer's build) knows no execution charset but UTF-8; what it
# builds, the packer, holds ASCII texts only.
# The same sources give the same bytes: no source or build path (the prefix
# maps cover __FILE__ and debug information) and no build date in any object.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
get_filename_component(project_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
  -finput-charset=UTF-8 $<$<CXX_COMPILER_ID:GNU>:-fexec-charset=GBK> -Wall -Wextra -Werror=date-time
  "-ffile-prefix-map=${project_root}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")

# The launcher's own code: no exceptions and no run-time type information, so
# nothing of libstdc++'s run time (its unwinder, type information, terminate
# handler) is linked, and no unwind tables, since nothing unwinds; each
# function and object in a section of its own, so the link (--gc-sections)
# keeps only what the program reaches. The tests link the same libraries and
# keep the standard library's full behaviour for themselves: these options do
# not pass on to what links a library.
add_library(lean_options INTERFACE)
target_compile_options(lean_options INTERFACE -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
                       -ffunction-sections -fdata-sections)

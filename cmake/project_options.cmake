# Sources are UTF-8; every text the program shows or writes is GBK. Each of
# our targets links this; third-party code (GoogleTest) keeps its own options.
# The same sources give the same bytes: no source or build path (the prefix
# maps cover __FILE__ and debug information) and no build date in any object.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
get_filename_component(project_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
  -finput-charset=UTF-8 -fexec-charset=GBK -Wall -Wextra -Werror=date-time
  "-ffile-prefix-map=${project_root}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")

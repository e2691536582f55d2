# Fifty clicks on each button start some three hundred programs under Wine.
# ctest reads this after the fault driver's tests are listed (CMakeLists.txt),
# since the list exists only then.
foreach(test IN LISTS fault_tests)
  if(test MATCHES "^Fault\\.Fifty")
    set_tests_properties(${test} PROPERTIES TIMEOUT 900)
  endif()
endforeach()

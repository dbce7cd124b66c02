# Helpers shared by the source and test trees.

# Collects the sources of the given folders (recursively), leaving out any file below a folder
# named in EXCLUDE_DIRS (relative names such as "config/ui").
function(kestrin_collect_sources out_var)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE_DIRS" ${ARGN})
  set(result)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(APPEND result ${found})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE_DIRS)
    list(FILTER result EXCLUDE REGEX "/${ex}/")
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

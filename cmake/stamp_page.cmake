# cmake -DFILES=a;b;... -DTEMPLATES=x.in;... -DOUT=DIR -DVERSION=V -P stamp_page.cmake
# Writes each template into OUT without its .in, with @TRELLOQUIN_VERSION@ and
# @TRELLOQUIN_PAGE_BUILD@ replaced; the build is the first 12 hex digits of a SHA-256 over the
# names and contents of FILES in name order, so it changes whenever any file of the page does.
set(lines "")
set(names "")
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  list(APPEND names ${name})
  set(path_of_${name} ${file})
endforeach()
list(SORT names)
foreach(name ${names})
  file(SHA256 ${path_of_${name}} sum)
  string(APPEND lines "${sum}  ${name}\n")
endforeach()
string(SHA256 build "${lines}")
string(SUBSTRING ${build} 0 12 TRELLOQUIN_PAGE_BUILD)
set(TRELLOQUIN_VERSION ${VERSION})
foreach(template ${TEMPLATES})
  get_filename_component(name ${template} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  configure_file(${template} ${OUT}/${name} @ONLY)
endforeach()

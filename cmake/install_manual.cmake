# Run by `cmake --install` after the manual is copied (cmake/install.cmake sets
# ZEB_DOC_DIR and ZEB_DEMO_DIR, relative to the prefix): the installed pages name
# the installed demo and programs where the source's name build/demo and bin/, and
# each opens with a line saying what an install holds and what only the source has.
set(doc "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${ZEB_DOC_DIR}")
set(demo "${CMAKE_INSTALL_PREFIX}/${ZEB_DEMO_DIR}")
set(bin "${CMAKE_INSTALL_PREFIX}/${ZEB_BIN_DIR}")
file(GLOB pages "${doc}/*.md")
list(FILTER pages EXCLUDE REGEX "/README\\.md$") # it speaks of the source tree
foreach(page ${pages})
  file(READ "${page}" text)
  # The programs first, so that a demo path rewritten is not taken for one of them.
  string(REPLACE "../bin/zeb" "${bin}/zeb" text "${text}")
  string(REPLACE "build/bin/zeb" "${bin}/zeb" text "${text}")
  string(REPLACE " bin/zeb" " ${bin}/zeb" text "${text}")
  string(REPLACE "`bin/zeb" "`${bin}/zeb" text "${text}")
  string(REPLACE "build/demo" "${demo}" text "${text}")
  set(note "> This is the installed manual: the example demo is in `${demo}/`, the programs in `${bin}/`. The `scripts/`, `tools/` and `tests/` folders and the build folders a page names come with the source, not with the install.\n\n")
  file(WRITE "${page}" "${note}${text}")
endforeach()

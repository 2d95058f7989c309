# The editor's default family, Tinos, goes into the bundle's resources for systems that do not
# have it installed (Windows); the toolkit loads these files privately. Taken from Debian's
# fonts-croscore together with its copyright file, which holds the font's licence.
set(VANTREL_FONT_DIR "/usr/share/fonts/truetype/croscore" CACHE PATH "Folder with the Tinos faces")
set(VANTREL_FONT_COPYRIGHT "/usr/share/doc/fonts-croscore/copyright" CACHE FILEPATH
  "Copyright and licence of the Tinos faces")
set(_resources "${VANTREL_BUNDLE_DIR}/Contents/Resources")
foreach(_face Regular Bold Italic BoldItalic)
  set(_file "${VANTREL_FONT_DIR}/Tinos-${_face}.ttf")
  if(NOT EXISTS "${_file}")
    message(FATAL_ERROR "${_file} not found: apt-get install fonts-croscore")
  endif()
  configure_file("${_file}" "${_resources}/Tinos-${_face}.ttf" COPYONLY)
endforeach()
configure_file("${VANTREL_FONT_COPYRIGHT}" "${_resources}/Tinos-COPYRIGHT.txt" COPYONLY)

# The release: dist/Kestrune-<version>-win32.zip holding Kestrune.exe and its
# console companion Kestrune.com side by side, the guide with its pictures
# and a SHA256SUMS file over them, all in one folder of the same name (unpack,
# then `sha256sum -c SHA256SUMS` inside it).
# cmake -DVERSION=1.6.0 -DEXE=.../Kestrune.exe -DCOM=.../Kestrune.com -DDOCS=.../docs -DOUT=.../dist -P Dist.cmake
foreach(var VERSION EXE COM DOCS OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Dist.cmake needs -D${var}=...")
  endif()
endforeach()

set(name Kestrune-${VERSION}-win32)
set(stage ${OUT}/${name})
file(REMOVE_RECURSE ${stage} ${OUT}/${name}.zip)
file(MAKE_DIRECTORY ${stage}/images)

file(COPY ${EXE} ${COM} DESTINATION ${stage})
file(COPY ${DOCS}/使用说明.md DESTINATION ${stage})
file(GLOB pictures ${DOCS}/images/*.png)
if(pictures)
  file(COPY ${pictures} DESTINATION ${stage}/images)
endif()

# One line per file, as sha256sum writes them: the hash, two blanks, the
# path with "/" inside the folder.
file(GLOB_RECURSE files RELATIVE ${stage} ${stage}/*)
list(SORT files)
set(sums "")
foreach(f IN LISTS files)
  file(SHA256 ${stage}/${f} hash)
  string(APPEND sums "${hash}  ${f}\n")
endforeach()
file(WRITE ${stage}/SHA256SUMS "${sums}")

# A fixed time on every entry: the same files give the same zip.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${name}.zip --format=zip "--mtime=2000-01-01 00:00:00 UTC" ${name}
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make ${OUT}/${name}.zip")
endif()
message(STATUS "release: ${OUT}/${name}.zip")

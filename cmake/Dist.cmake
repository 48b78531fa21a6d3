# The release: dist/Kestrune-<version>-win32.zip holding Kestrune.exe and its
# console companion Kestrune.com side by side, the guide with its pictures
# (and as one web page with the pictures inside it, made here from the
# Markdown by pandoc), the licence, the changes of each version and a
# SHA256SUMS file over them, all in one folder of the same name (unpack,
# then `sha256sum -c SHA256SUMS` inside it).
# cmake -DVERSION=1.6.0 -DEXE=.../Kestrune.exe -DCOM=.../Kestrune.com -DSRC=<source folder>
#       -DPANDOC=/usr/bin/pandoc -DOUT=.../dist -P Dist.cmake
foreach(var VERSION EXE COM SRC PANDOC OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Dist.cmake needs -D${var}=...")
  endif()
endforeach()

set(name Kestrune-${VERSION}-win32)
set(stage ${OUT}/${name})
file(REMOVE_RECURSE ${stage} ${OUT}/${name}.zip)
file(MAKE_DIRECTORY ${stage}/images)

set(DOCS ${SRC}/docs)
file(COPY ${EXE} ${COM} ${SRC}/LICENSE ${SRC}/CHANGES.md DESTINATION ${stage})
file(COPY ${DOCS}/使用说明.md DESTINATION ${stage})
file(GLOB pictures ${DOCS}/images/*.png)
if(pictures)
  file(COPY ${pictures} DESTINATION ${stage}/images)
endif()

# The guide as a page that opens in any browser, its pictures inside it.
if(NOT EXISTS "${PANDOC}")
  message(FATAL_ERROR "no pandoc (${PANDOC}): the guide's web page cannot be made (make deps installs it)")
endif()
execute_process(COMMAND ${PANDOC} 使用说明.md --from=gfm --to=html5 --standalone --self-contained
                        --metadata=pagetitle:Kestrune\ 使用说明 --metadata=lang:zh-CN -o ${stage}/使用说明.html
                WORKING_DIRECTORY ${DOCS} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pandoc could not make the guide's web page: ${err}")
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

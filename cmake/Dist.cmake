# The release: dist/Kestrune-<version>-win32.zip holding Kestrune.exe and its
# console companion Kestrune.com side by side, the guide with its pictures
# (and as one web page with the pictures inside it, made here from the
# Markdown by pandoc), the README (the command line's JSON is described
# there), the licence, the notices of the run-time libraries linked in, the
# changes of each version and a SHA256SUMS file over them, all in one
# folder of the same name (unpack, then `sha256sum -c SHA256SUMS` inside
# it); beside the zip, <name>.zip.sha256 (`sha256sum -c` it before
# unpacking). Every entry carries the build's time (SOURCE_DATE_EPOCH when
# set, so that a rebuild gives the same zip).
# cmake -DVERSION=1.6.0 -DEXE=.../Kestrune.exe -DCOM=.../Kestrune.com -DSRC=<source folder>
#       -DPANDOC=/usr/bin/pandoc -DOUT=.../dist -P Dist.cmake
foreach(var VERSION EXE COM SRC PANDOC OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Dist.cmake needs -D${var}=...")
  endif()
endforeach()

set(name Kestrune-${VERSION}-win32)
set(stage ${OUT}/${name})
file(REMOVE_RECURSE ${stage} ${OUT}/${name}.zip ${OUT}/${name}.zip.sha256)
file(MAKE_DIRECTORY ${stage}/images)

set(DOCS ${SRC}/docs)
file(COPY ${EXE} ${COM} ${SRC}/LICENSE ${SRC}/CHANGES.md ${SRC}/README.md ${SRC}/docs/THIRD-PARTY-NOTICES.txt
     DESTINATION ${stage})
file(COPY ${DOCS}/使用说明.md DESTINATION ${stage})
file(GLOB pictures ${DOCS}/images/*.png)
if(pictures)
  file(COPY ${pictures} DESTINATION ${stage}/images)
endif()

# The guide as a page that opens in any browser, its pictures inside it.
if(NOT EXISTS "${PANDOC}")
  message(FATAL_ERROR "no pandoc (${PANDOC}): the guide's web page cannot be made (make deps installs it)")
endif()
# A contents list at its top; tables without widths of their own (long
# lines would otherwise give them fixed shares of the page, and narrow
# columns broke their headings a character a line), laid out by its style.
execute_process(COMMAND ${PANDOC} 使用说明.md --from=gfm --to=html5 --standalone --self-contained
                        --toc --toc-depth=2 --columns=10000 --include-in-header=${DOCS}/tools/guide-head.html
                        --metadata=pagetitle:Kestrune\ 使用说明 --metadata=lang:zh-CN
                        --metadata=toc-title:目录 -o ${stage}/使用说明.html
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

# The build's time on every entry (string(TIMESTAMP) follows SOURCE_DATE_EPOCH).
string(TIMESTAMP built "%Y-%m-%d %H:%M:%S" UTC)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${name}.zip --format=zip "--mtime=${built} UTC" ${name}
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot make ${OUT}/${name}.zip")
endif()
file(SHA256 ${OUT}/${name}.zip hash)
file(WRITE ${OUT}/${name}.zip.sha256 "${hash}  ${name}.zip\n")
message(STATUS "release: ${OUT}/${name}.zip (${built} UTC), ${name}.zip.sha256")

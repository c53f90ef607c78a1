# Writes the example of a header's comment to a source file, so that a test compiles and runs it
# and the example cannot go stale:
#
#     cmake -DHEADER=<header> -DOUTPUT=<file.cpp> -P cmake/TarsioHeaderExample.cmake
#
# The example is the comment block from the line starting "// Example" to the line
# "// (end of example)"; each of its lines loses the comment's "//" and four spaces of indent.
file(READ "${HEADER}" text)
string(FIND "${text}" "\n// Example" begin)
string(FIND "${text}" "\n// (end of example)" end)
if(begin EQUAL -1 OR end EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "${HEADER}: no \"// Example\" ... \"// (end of example)\" block")
endif()
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${text}" ${begin} ${length} block)
# Drop the title line.
string(SUBSTRING "${block}" 1 -1 block)
string(FIND "${block}" "\n" title_end)
string(SUBSTRING "${block}" ${title_end} -1 block)
string(REPLACE "\n//     " "\n" block "${block}")
# Empty comment lines, twice because two in a row share their line feed.
string(REPLACE "\n//\n" "\n\n" block "${block}")
string(REPLACE "\n//\n" "\n\n" block "${block}")
string(REGEX REPLACE "\n//$" "" block "${block}")
string(STRIP "${block}" block)
file(WRITE "${OUTPUT}.new" "// Generated from ${HEADER}: edit the example there.\n${block}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

# Doxygen input filter for ostrel.h: turns the header's own comments into documentation
# without changing the header, and keeps every line where it is.
#   - the first comment describes the file;
#   - a banner comment (a title between two rules of "=") opens a group for the family
#     of functions below it, up to the next banner or the end of the declarations;
#   - a comment on its own right after a banner describes the group; any other comment
#     documents the declaration below it;
#   - result lines ("  -1  null path ...") become @retval entries, and listed cases
#     ("  type 1 (...): ...") list items;
#   - a comment behind a declaration on its line documents that declaration.
function slug(title,    s) {
    s = tolower(title)
    gsub(/[^a-z0-9]+/, "_", s)
    gsub(/^_|_$/, "", s)
    return s
}

function result_line(line,    head, rest, code) {
    # "<lead>   CODE  text" where CODE is 0, -1, >=0, >0, len, -2..-5 or "-2, -3".
    if (match(line, /^( \*|\/\*)   (-?[0-9]+(\.\.-?[0-9]+)?(, -?[0-9]+)*|>=?0|len)  */)) {
        head = substr(line, 1, RLENGTH)
        rest = substr(line, RLENGTH + 1)
        code = head
        sub(/^( \*|\/\*)   /, "", code)
        sub(/ +$/, "", code)
        gsub(/ /, "", code)
        return substr(head, 1, 2) " @retval " code " " rest
    }
    if (match(line, /^ \*   type [0-9]/))
        return " * - " substr(line, 6)
    return line
}

{ lines[NR] = $0 }

END {
    group = ""
    last_cplusplus = 0
    for (i = 1; i <= NR; i++)
        if (lines[i] ~ /^#ifdef __cplusplus$/) last_cplusplus = i
    file_described = 0
    for (i = 1; i <= NR; i++) {
        line = lines[i]
        if (line ~ /^\/\* =+$/ && lines[i + 2] ~ /^ \* =+ \*\/$/) {
            title = lines[i + 1]
            sub(/^ \* /, "", title)
            print (group != "" ? "/** @} */ /**" : "/**")
            print " * @defgroup " slug(title) " " title
            group = slug(title)
            # An introduction of the family (a comment on its own after the banner)
            # opens the group in its place.
            intro = 0
            if (lines[i + 3] == "" && lines[i + 4] ~ /^\/\*/) {
                end = i + 4
                while (end <= NR && lines[end] !~ /\*\//) end++
                intro = (lines[end + 1] == "")
            }
            print (intro ? " */" : " * @{ */")
            i += 2
            if (intro) {
                print "/** @addtogroup " group
                print " *" substr(lines[i + 2], 3)
                for (j = i + 3; j < end; j++) print result_line(lines[j])
                last = result_line(lines[end])
                sub(/\*\/$/, "@{ */", last)
                print last
                i = end
            }
            continue
        }
        if (group != "" && i == last_cplusplus - 1 && line == "") {
            print "/** @} */"
            group = ""
            continue
        }
        if (line ~ /^\/\*/ && line !~ /^\/\*\*/) {
            end = i
            while (end <= NR && lines[end] !~ /\*\//) end++
            if (!file_described) {
                opener = "/** @file"
                file_described = 1
                rest = substr(line, 3)
            } else {
                opener = "/**"
                rest = substr(line, 3)
            }
            first = result_line(line)
            if (first != line) print opener substr(first, 3)
            else print opener rest
            for (j = i + 1; j <= end; j++) print result_line(lines[j])
            i = end
            continue
        }
        if (line ~ /[^ ].*\/\* / && line !~ /^ *(\/\*|\*)/) sub(/\/\* /, "/**< ", line)
        print line
    }
}

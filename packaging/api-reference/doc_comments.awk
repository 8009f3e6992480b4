# Doxygen input filter for ostrel.h: turns the header's own comments into documentation
# without changing the header, and keeps every line where it is.
#   - the first comment describes the file;
#   - a banner comment (a title between two rules of "=") opens a group for the family
#     of functions below it, up to the next banner or the end of the declarations;
#   - a comment on its own right after a banner describes the group; any other comment
#     documents the declaration below it;
#   - result lines ("  -1  null path ...") become @retval entries, and listed cases
#     ("  type 1 (...): ...") list items;
#   - a comment behind a declaration on its line documents that declaration;
#   - "e.g. " and "i.e. " do not end a summary.
function slug(title,    s) {
    s = tolower(title)
    gsub(/[^a-z0-9]+/, "_", s)
    gsub(/^_|_$/, "", s)
    return s
}

# A family's name, which is also its man page's: "ostrel_" and the banner's key words
# ("Receipt commands: control" gives ostrel_receipt_control, "Network transport (TCP port
# 9100)" ostrel_network_transport), short enough that man's header line, the name at both
# ends, fits a terminal.
function group_name(title,    key, colon, rest) {
    key = title
    colon = index(key, ": ")
    if (colon > 0) {
        key = substr(key, 1, colon - 1)
        sub(/ .*/, "", key)
        rest = substr(title, colon + 2)
        sub(/[ ,].*/, "", rest)
        key = key " " rest
    }
    sub(/(,| \().*/, "", key)
    return "ostrel_" slug(key)
}

# A full stop inside a sentence ("e.g. ", "i.e. ") ends no summary: Doxygen takes a
# backslash after it for a plain space.
function keep_sentence(line) {
    gsub(/e\.g\. /, "e.g.\\ ", line)
    gsub(/i\.e\. /, "i.e.\\ ", line)
    return line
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

{ lines[NR] = keep_sentence($0) }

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
            print " * @defgroup " group_name(title) " " title
            group = group_name(title)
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

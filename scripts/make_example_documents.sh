#!/usr/bin/env bash
# Makes the documents the README's printing examples name: examples/receipt.pdf (an
# 80 x 120 mm shop receipt, drawn in PostScript and turned into PDF by Ghostscript),
# examples/photo.jpg (a 440 x 280 grey sky of clouds, made by netpbm's ppmforge) and
# examples/dark-photo.jpg (the same sky under-exposed, as a progressive JPEG). The files
# are committed; run this again to make them anew.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/examples}"
for tool in gs ppmforge ppmtopgm pnmnorm ppmdim pnmtojpeg; do
  command -v "$tool" >/dev/null || { echo "make_example_documents.sh: $tool is missing (scripts/setup.sh)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 80 mm = 226.77 pt wide, 120 mm = 340.16 pt long; the text stays within the 72 mm line.
cat > "$work/receipt.ps" <<'PS'
%!PS-Adobe-3.0
%%BoundingBox: 0 0 227 340
<< /PageSize [226.77 340.16] >> setpagedevice
/line { /y y 13 sub def } def
/text { 14 y moveto show line } def
/pair { exch 14 y moveto show dup stringwidth pop 213 exch sub y moveto show line } def
/y 318 def
/Helvetica-Bold findfont 15 scalefont setfont
(PADARIA ESTRELA) dup stringwidth pop 226.77 exch sub 2 div y moveto show line
/Helvetica findfont 8.5 scalefont setfont
(Rua das Flores, 410 - Sao Paulo) dup stringwidth pop 226.77 exch sub 2 div y moveto show line
line
/Courier findfont 9 scalefont setfont
(Pao frances 10 x 0,90) (9,00) pair
(Cafe expresso 2 x 6,50) (13,00) pair
(Bolo de fuba) (12,00) pair
(Suco de laranja) (8,50) pair
0.6 setlinewidth 14 y 4 add moveto 213 y 4 add lineto stroke line
/Courier-Bold findfont 11 scalefont setfont
(TOTAL R$) (42,50) pair
/Courier findfont 9 scalefont setfont
(Pix) (42,50) pair
line
% A row of bars, for the dots of a thermal head.
/x 40 def
[2 1 3 1 1 2 1 3 2 1 1 1 3 2 1 2 2 1 3 1 1 2 1 1 3 2 1 1 2 3 1 1 2 1 3 2 1 2 1 1 2 3 1 2 1 1 3 1 2 2]
{ dup 1 eq { 1.2 } { 2.4 } ifelse /w exch def
  x y 24 sub w 24 rectfill /x x w 2 mul add def } forall
/y y 36 sub def
/Helvetica findfont 8 scalefont setfont
(Obrigado pela preferencia!) dup stringwidth pop 226.77 exch sub 2 div y moveto show
showpage
%%EOF
PS
SOURCE_DATE_EPOCH=1767225600 gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -o "$out/receipt.pdf" "$work/receipt.ps"

# The clouds in grey, stretched over the whole range from black to white.
ppmforge -clouds -seed 410 -width 440 -height 280 2>/dev/null | ppmtopgm | pnmnorm -bpercent 1 -wpercent 1 2>/dev/null \
  > "$work/sky.pgm"
pnmtojpeg --quality=85 "$work/sky.pgm" > "$out/photo.jpg"
ppmdim 0.4 "$work/sky.pgm" | ppmtopgm | pnmtojpeg --quality=85 --progressive > "$out/dark-photo.jpg"
echo "examples: $out/receipt.pdf $out/photo.jpg $out/dark-photo.jpg"

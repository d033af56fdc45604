/*
 * Builds a table of 8 x 8 one-bit glyphs in code page 437 order while the program compiles, so
 * that at run time only a reference to finished data is handed out. Glyphs come from three
 * sources: parsed text art, accent marks laid over letters already drawn, and shapes computed for
 * boxes, shades and blocks. Each of them claims its code through GlyphSet::Make, which refuses a
 * second claim, and BuildFont ends by checking that no code was left out. The steps depend on
 * order: inverted and accented glyphs read others that must be drawn before them. Errors are
 * thrown during constant evaluation, where a throw is a compile error.
 */
#include "terminal/vt/font_8x8.h"

#include <cstddef>
#include <string_view>

namespace zuvuza {
namespace {

// Rows and columns count from 0 at the top left, and these last indices are inclusive bounds:
// loops over them use <=, not <.
constexpr int kLastRow = kFont8x8Rows - 1;
constexpr int kLastColumn = 7;

// The leftmost pixel is the highest bit: column 0 gives 0x80, column 3 gives 0x10 and column 7
// gives 0x01. Column 8 or more would shift the bit out and give 0, so a column past the edge would
// light nothing rather than fail.
constexpr std::uint8_t Bit(int column) {
  return static_cast<std::uint8_t>(0x80u >> column);
}

// Only adds light, so strokes may overlap or be drawn in any order, as the box lines do where they
// cross. Nothing here can darken a pixel again; Inverse makes a new glyph for that.
constexpr void SetPixel(Glyph8x8& glyph, int row, int column) {
  glyph[row] |= Bit(column);
}

// ---------------------------------------------------------------------------
// Hand-drawn glyphs.
//
// The art comes in bands of up to eight glyphs side by side: a label line
// naming each glyph by its code (two hex digits) and the character it shows,
// then eight pixel lines, eight pixels per glyph, 'X' lit and '.' dark, one
// space between glyphs. Any mistake in the layout stops the compilation.

constexpr std::string_view kSymbolArt = R"art(
01 ☺     02 ☻     03 ♥     04 ♦     05 ♣     06 ♠     07 •     09 ○
..XXX... ..XXX... .XX.XX.. ...X.... ..XXX... ...X.... ........ ........
.X...X.. .XXXXX.. XXXXXXX. ..XXX... ..XXX... ..XXX... ........ ..XXXX..
X.X.X.X. XX.X.XX. XXXXXXX. .XXXXX.. XXXXXXX. .XXXXX.. ...XX... .X....X.
X.....X. XXXXXXX. XXXXXXX. XXXXXXX. XXXXXXX. XXXXXXX. ..XXXX.. .X....X.
XX...XX. X.XXX.X. .XXXXX.. .XXXXX.. XX.X.XX. XX.X.XX. ..XXXX.. .X....X.
X.XXX.X. XX...XX. ..XXX... ..XXX... ...X.... ...X.... ...XX... .X....X.
.X...X.. .XXXXX.. ...X.... ...X.... .XXXXX.. .XXXXX.. ........ ..XXXX..
..XXX... ..XXX... ........ ........ ........ ........ ........ ........

0B ♂     0C ♀     0D ♪     0E ♫     0F ☼     10 ►     11 ◄     12 ↕
...XXXX. .XXX.... ..XX.... ..XXXXX. ...X.... X....... ......X. ...X....
.....XX. X...X... ..X.X... ..X...X. .X.X.X.. XXX..... ....XXX. ..XXX...
....X.X. X...X... ..X..X.. ..X...X. ..XXX... XXXXX... ..XXXXX. .X.X.X..
.XXX.... .XXX.... ..X..... ..X...X. XXX.XXX. XXXXXXX. XXXXXXX. ...X....
X...X... ..X..... XXX..... XXX.XXX. ..XXX... XXXXX... ..XXXXX. .X.X.X..
X...X... XXXXX... XXX..... XX..XX.. .X.X.X.. XXX..... ....XXX. ..XXX...
.XXX.... ..X..... .X...... ........ ...X.... X....... ......X. ...X....
........ ........ ........ ........ ........ ........ ........ ........

13 ‼     14 ¶     15 §     16 ▬     17 ↨     18 ↑     19 ↓     1A →
.X..X... .XXXXX.. .XXXX... ........ ...X.... ...X.... ...X.... ........
.X..X... XXXX.X.. X....... ........ ..XXX... ..XXX... ...X.... ....X...
.X..X... XXXX.X.. .XXX.... ........ .X.X.X.. .X.X.X.. ...X.... .....X..
.X..X... .XXX.X.. X...X... ........ ...X.... ...X.... ...X.... XXXXXXX.
.X..X... ...X.X.. .XXX.... XXXXXXX. .X.X.X.. ...X.... .X.X.X.. .....X..
........ ...X.X.. ....X... XXXXXXX. ..XXX... ...X.... ..XXX... ....X...
.X..X... ...X.X.. XXXX.... XXXXXXX. ...X.... ...X.... ...X.... ........
........ ........ ........ ........ XXXXXXX. ........ ........ ........

1B ←     1C ∟     1D ↔     1E ▲     1F ▼
........ ........ ........ ........ ........
..X..... ........ ..X.X... ...X.... XXXXXXX.
.X...... X....... .X...X.. ..XXX... .XXXXX..
XXXXXXX. X....... XXXXXXX. .XXXXX.. ..XXX...
.X...... X....... .X...X.. XXXXXXX. ...X....
..X..... XXXXXXX. ..X.X... ........ ........
........ ........ ........ ........ ........
........ ........ ........ ........ ........
)art";

// Code 20 is not drawn here, since a space cannot be the name in a label; BuildFont makes it
// blank. Apart from the underscore, which spans all eight columns so that neighbours join, column
// 7 stays dark and keeps characters apart. The letters a, e, o, u and y must leave rows 0 and 1
// dark, because the accented letters put their marks there. Redrawing one of them changes its
// accented forms too: a new a also alters ä, à and á.
constexpr std::string_view kAsciiArt = R"art(
21 !     22 "     23 #     24 $     25 %     26 &     27 '     28 (
..X..... .X..X... .X..X... ..X..... XX...X.. .XX..... ..X..... ...X....
..X..... .X..X... .X..X... .XXXX... XX..X... X..X.... ..X..... ..X.....
..X..... .X..X... XXXXXX.. X.X..... ...X.... X..X.... .X...... .X......
..X..... ........ .X..X... .XXX.... ..X..... .XX..... ........ .X......
..X..... ........ XXXXXX.. ..X.X... .X...... X..X.X.. ........ .X......
........ ........ .X..X... XXXX.... X...XX.. X...X... ........ ..X.....
..X..... ........ .X..X... ..X..... ....XX.. .XXX.X.. ........ ...X....
........ ........ ........ ........ ........ ........ ........ ........

29 )     2A *     2B +     2C ,     2D -     2E .     2F /     30 0
.X...... ........ ........ ........ ........ ........ .....X.. .XXXX...
..X..... ..X..... ..X..... ........ ........ ........ ....X... X....X..
...X.... X.X.X... ..X..... ........ ........ ........ ....X... X...XX..
...X.... .XXX.... XXXXX... ........ XXXXX... ........ ...X.... X..X.X..
...X.... X.X.X... ..X..... ........ ........ ........ ..X..... X.X..X..
..X..... ..X..... ..X..... ..XX.... ........ ..XX.... .X...... XX...X..
.X...... ........ ........ ..XX.... ........ ..XX.... .X...... .XXXX...
........ ........ ........ .X...... ........ ........ X....... ........

31 1     32 2     33 3     34 4     35 5     36 6     37 7     38 8
..X..... .XXXX... .XXXX... ...XX... XXXXXX.. ..XXX... XXXXXX.. .XXXX...
.XX..... X....X.. X....X.. ..X.X... X....... .X...... .....X.. X....X..
X.X..... .....X.. .....X.. .X..X... XXXXX... X....... ....X... X....X..
..X..... ...XX... ..XXX... X...X... .....X.. XXXXX... ...X.... .XXXX...
..X..... .XX..... .....X.. XXXXXX.. .....X.. X....X.. ..X..... X....X..
..X..... X....... X....X.. ....X... X....X.. X....X.. ..X..... X....X..
XXXXX... XXXXXX.. .XXXX... ....X... .XXXX... .XXXX... ..X..... .XXXX...
........ ........ ........ ........ ........ ........ ........ ........

39 9     3A :     3B ;     3C <     3D =     3E >     3F ?     40 @
.XXXX... ........ ........ ....X... ........ .X...... .XXXX... .XXXX...
X....X.. ........ ........ ...X.... ........ ..X..... X....X.. X....X..
X....X.. ..XX.... ..XX.... ..X..... XXXXX... ...X.... .....X.. X.XXXX..
.XXXXX.. ..XX.... ..XX.... .X...... ........ ....X... ...XX... X.X..X..
.....X.. ........ ........ ..X..... XXXXX... ...X.... ..X..... X.XXXX..
....X... ..XX.... ..XX.... ...X.... ........ ..X..... ........ X.......
.XXX.... ..XX.... ..XX.... ....X... ........ .X...... ..X..... .XXXX...
........ ........ .X...... ........ ........ ........ ........ ........

41 A     42 B     43 C     44 D     45 E     46 F     47 G     48 H
..XX.... XXXXX... .XXXX... XXXX.... XXXXXX.. XXXXXX.. .XXXX... X....X..
.X..X... X....X.. X....X.. X...X... X....... X....... X....X.. X....X..
X....X.. X....X.. X....... X....X.. X....... X....... X....... X....X..
X....X.. XXXXX... X....... X....X.. XXXXX... XXXXX... X..XXX.. XXXXXX..
XXXXXX.. X....X.. X....... X....X.. X....... X....... X....X.. X....X..
X....X.. X....X.. X....X.. X...X... X....... X....... X....X.. X....X..
X....X.. XXXXX... .XXXX... XXXX.... XXXXXX.. X....... .XXXX... X....X..
........ ........ ........ ........ ........ ........ ........ ........

49 I     4A J     4B K     4C L     4D M     4E N     4F O     50 P
.XXX.... .....X.. X....X.. X....... X.....X. X....X.. .XXXX... XXXXX...
..X..... .....X.. X...X... X....... XX...XX. XX...X.. X....X.. X....X..
..X..... .....X.. X..X.... X....... X.X.X.X. X.X..X.. X....X.. X....X..
..X..... .....X.. XXX..... X....... X..X..X. X..X.X.. X....X.. XXXXX...
..X..... .....X.. X..X.... X....... X.....X. X...XX.. X....X.. X.......
..X..... X....X.. X...X... X....... X.....X. X....X.. X....X.. X.......
.XXX.... .XXXX... X....X.. XXXXXX.. X.....X. X....X.. .XXXX... X.......
........ ........ ........ ........ ........ ........ ........ ........

51 Q     52 R     53 S     54 T     55 U     56 V     57 W     58 X
.XXXX... XXXXX... .XXXX... XXXXX... X....X.. X....X.. X.....X. X....X..
X....X.. X....X.. X....X.. ..X..... X....X.. X....X.. X.....X. X....X..
X....X.. X....X.. X....... ..X..... X....X.. X....X.. X.....X. .X..X...
X....X.. XXXXX... .XXXX... ..X..... X....X.. .X..X... X..X..X. ..XX....
X..X.X.. X..X.... .....X.. ..X..... X....X.. .X..X... X.X.X.X. .X..X...
X...X... X...X... X....X.. ..X..... X....X.. ..XX.... XX...XX. X....X..
.XXX.X.. X....X.. .XXXX... ..X..... .XXXX... ..XX.... X.....X. X....X..
........ ........ ........ ........ ........ ........ ........ ........

59 Y     5A Z     5B [     5C \     5D ]     5E ^     5F _     60 `
X...X... XXXXXX.. .XXX.... X....... .XXX.... ..X..... ........ .X......
X...X... .....X.. .X...... .X...... ...X.... .X.X.... ........ ..X.....
.X.X.... ....X... .X...... .X...... ...X.... X...X... ........ ........
..X..... ...X.... .X...... ..X..... ...X.... ........ ........ ........
..X..... ..X..... .X...... ...X.... ...X.... ........ ........ ........
..X..... .X...... .X...... ....X... ...X.... ........ ........ ........
..X..... XXXXXX.. .XXX.... ....X... .XXX.... ........ ........ ........
........ ........ ........ .....X.. ........ ........ XXXXXXXX ........

61 a     62 b     63 c     64 d     65 e     66 f     67 g     68 h
........ X....... ........ .....X.. ........ ...XXX.. ........ X.......
........ X....... ........ .....X.. ........ ..X..... ........ X.......
.XXXX... XXXXX... .XXXX... .XXXXX.. .XXXX... XXXXX... .XXXXX.. XXXXX...
.....X.. X....X.. X....X.. X....X.. X....X.. ..X..... X....X.. X....X..
.XXXXX.. X....X.. X....... X....X.. XXXXXX.. ..X..... X....X.. X....X..
X....X.. X....X.. X....X.. X....X.. X....... ..X..... .XXXXX.. X....X..
.XXXXX.. XXXXX... .XXXX... .XXXXX.. .XXXX... ..X..... .....X.. X....X..
........ ........ ........ ........ ........ ........ XXXXX... ........

69 i     6A j     6B k     6C l     6D m     6E n     6F o     70 p
..X..... ....X... X....... .XX..... ........ ........ ........ ........
........ ........ X....... ..X..... ........ ........ ........ ........
.XX..... ...XX... X...X... ..X..... XXX.XX.. XXXXX... .XXXX... XXXXX...
..X..... ....X... X..X.... ..X..... X..X..X. X....X.. X....X.. X....X..
..X..... ....X... XXX..... ..X..... X..X..X. X....X.. X....X.. X....X..
..X..... ....X... X..X.... ..X..... X..X..X. X....X.. X....X.. XXXXX...
.XXX.... X...X... X...X... .XXX.... X..X..X. X....X.. .XXXX... X.......
........ .XXX.... ........ ........ ........ ........ ........ X.......

71 q     72 r     73 s     74 t     75 u     76 v     77 w     78 x
........ ........ ........ ..X..... ........ ........ ........ ........
........ ........ ........ ..X..... ........ ........ ........ ........
.XXXXX.. X.XXX... .XXXXX.. XXXXX... X....X.. X....X.. X.....X. X....X..
X....X.. XX...... X....... ..X..... X....X.. X....X.. X.....X. .X..X...
X....X.. X....... .XXXX... ..X..... X....X.. .X..X... X..X..X. ..XX....
.XXXXX.. X....... .....X.. ..X..X.. X....X.. .X..X... X..X..X. .X..X...
.....X.. X....... XXXXX... ...XX... .XXXXX.. ..XX.... .XX.XX.. X....X..
.....X.. ........ ........ ........ ........ ........ ........ ........

79 y     7A z     7B {     7C |     7D }     7E ~     7F ⌂
........ ........ ...XX... ..X..... .XX..... ........ ........
........ ........ ..X..... ..X..... ...X.... ........ ..XX....
X....X.. XXXXXX.. ..X..... ..X..... ...X.... .XX..X.. .X..X...
X....X.. ....X... .X...... ..X..... ....X... X..XX... X....X..
X....X.. ..XX.... ..X..... ..X..... ...X.... ........ X....X..
.XXXXX.. .X...... ..X..... ..X..... ...X.... ........ X....X..
.....X.. XXXXXX.. ...XX... ..X..... .XX..... ........ XXXXXX..
XXXXX... ........ ........ ........ ........ ........ ........
)art";

// The codes skipped between 80 and AF, such as 81 and 82, are composed from kAccented. To draw one
// of them by hand, take its row out of that table as well, or Make stops the build with a glyph
// made twice.
constexpr std::string_view kLatinArt = R"art(
80 Ç     83 â     86 å     87 ç     88 ê     8C î     8E Ä     8F Å
.XXXX... ..XX.... ..XX.... ........ ..XX.... ..X..... X....X.. ..XX....
X....X.. .X..X... .X..X... ........ .X..X... .X.X.... ..XX.... .X..X...
X....... ........ ..XX.... .XXXX... ........ ........ .X..X... ..XX....
X....... .XXXXX.. .....X.. X....X.. .XXXX... .XX..... X....X.. .X..X...
X....X.. X....X.. .XXXXX.. X....... XXXXXX.. ..X..... XXXXXX.. X....X..
.XXXX... X...XX.. X....X.. X....X.. X....... ..X..... X....X.. XXXXXX..
...X.... .XXX.X.. .XXXXX.. .XXXX... .XXXX... .XXX.... X....X.. X....X..
..X..... ........ ........ ..XX.... ........ ........ ........ ........

90 É     91 æ     92 Æ     93 ô     96 û     99 Ö     9A Ü     9B ¢
...X.... ........ ..XXXXX. ..XX.... ..XX.... X....X.. .X..X... ..X.....
..X..... ........ .X.X.... .X..X... .X..X... .XXXX... X....X.. .XXXX...
XXXXXX.. .XX.XX.. X..X.... ........ ........ X....X.. X....X.. X.X.....
X....... ...X..X. XXXXXX.. .XXXX... X....X.. X....X.. X....X.. X.X.....
XXXX.... .XXXXXX. X..X.... X....X.. X....X.. X....X.. X....X.. X.X.....
X....... X..X.... X..X.... X....X.. X....X.. X....X.. X....X.. .XXXX...
XXXXXX.. .XX.XXX. X..XXXX. .XXXX... .XXXXX.. .XXXX... .XXXX... ..X.....
........ ........ ........ ........ ........ ........ ........ ........

9C £     9D ¥     9E ₧     9F ƒ     A4 ñ     A5 Ñ     A6 ª     A7 º
..XXX... X...X... XXX..... ....XX.. .XX..X.. .XX..X.. .XXX.... .XXX....
.X...X.. .X.X.... X..X.X.. ...X.... X..XX... X..XX... ....X... X...X...
.X...... XXXXX... X..XXXX. ..XXX... ........ X....X.. .XXXX... X...X...
XXXX.... ..X..... XXX..X.. ...X.... XXXXX... XX...X.. X...X... X...X...
.X...... XXXXX... X....X.. ...X.... X....X.. X.XX.X.. .XXXX... .XXX....
.X...X.. ..X..... X....X.. ...X.... X....X.. X...XX.. ........ ........
XXXXXX.. ..X..... X.....X. ...X.... X....X.. X....X.. XXXXX... XXXXX...
........ ........ ........ XXX..... ........ ........ ........ ........

A8 ¿     A9 ⌐     AA ¬     AB ½     AC ¼     AD ¡     AE «     AF »
..X..... ........ ........ X....X.. X....X.. ..X..... ........ ........
........ ........ ........ X...X... X...X... ........ ..X..X.. X..X....
..X..... XXXXXX.. XXXXXX.. X..X.... X..X.... ..X..... .X..X... .X..X...
.XX..... X....... .....X.. ..X.XXX. ..X.X.X. ..X..... X..X.... ..X..X..
X....... X....... .....X.. .X....X. .X..X.X. ..X..... .X..X... .X..X...
X....X.. ........ ........ X...XXX. X...XXX. ..X..... ..X..X.. X..X....
.XXXX... ........ ........ ....X... ......X. ..X..... ........ ........
........ ........ ........ ....XXX. ......X. ........ ........ ........
)art";

// B0 to DF are absent because they are computed. The two halves of the integral sign, F4 and F5,
// both run along column 3 to the cell edge where they meet, so they join when stacked; that is
// also the column of the single vertical line B3, which can stand between them.
constexpr std::string_view kGreekAndMathsArt = R"art(
E0 α     E1 ß     E2 Γ     E3 π     E4 Σ     E5 σ     E6 µ     E7 τ
........ .XXXX... XXXXXX.. ........ XXXXXX.. ........ ........ ........
........ X....X.. X....... ........ X....... ........ ........ ........
.XXX.X.. X...X... X....... XXXXXX.. .X...... .XXXXX.. X....X.. .XXXXX..
X...X... X.XX.... X....... .X..X... ..X..... X...X... X....X.. X.X.....
X...X... X...X... X....... .X..X... .X...... X...X... X....X.. ..X.....
X...X... X....X.. X....... .X..X... X....... X...X... XX..XX.. ..X.....
.XXX.X.. X.XXX... X....... .X..X... XXXXXX.. .XXX.... X.XX.X.. ...XX...
........ X....... ........ ........ ........ ........ X....... ........

E8 Φ     E9 Θ     EA Ω     EB δ     EC ∞     ED φ     EE ε     EF ∩
XXXXX... .XXXX... .XXXX... ..XXX... ........ ........ ........ ........
..X..... X....X.. X....X.. .X...... ........ .....X.. ........ .XXXX...
.XXX.... X....X.. X....X.. ..X..... .XX.XX.. .XXXX... .XXXX... X....X..
X.X.X... XXXXXX.. X....X.. .XXXX... X..X..X. X..X.X.. X....... X....X..
.XXX.... X....X.. .X..X... X....X.. X..X..X. X..X.X.. XXXX.... X....X..
..X..... X....X.. .X..X... X....X.. .XX.XX.. X.X..X.. X....... X....X..
XXXXX... .XXXX... XX..XX.. .XXXX... ........ .XXXX... .XXXX... X....X..
........ ........ ........ ........ ........ X....... ........ ........

F0 ≡     F1 ±     F2 ≥     F3 ≤     F4 ⌠     F5 ⌡     F6 ÷     F7 ≈
........ ..X..... XX...... ....XX.. ....XX.. ...X.... ........ ........
XXXXXX.. ..X..... ..XX.... ..XX.... ...X..X. ...X.... ..X..... .XX..X..
........ XXXXX... ....XX.. XX...... ...X.... ...X.... ........ X..XX...
XXXXXX.. ..X..... ..XX.... ..XX.... ...X.... ...X.... XXXXX... ........
........ ..X..... XX...... ....XX.. ...X.... ...X.... ........ .XX..X..
XXXXXX.. ........ ........ ........ ...X.... ...X.... ..X..... X..XX...
........ XXXXX... XXXXXX.. XXXXXX.. ...X.... X..X.... ........ ........
........ ........ ........ ........ ...X.... .XX..... ........ ........

F8 °     F9 ∙     FA ·     FB √     FC ⁿ     FD ²     FE ■
.XX..... ........ ........ ...XXXX. XXX..... .XX..... ........
X..X.... ........ ........ ...X.... X..X.... X..X.... .XXXXX..
X..X.... ........ ........ ...X.... X..X.... ..X..... .XXXXX..
.XX..... ..XX.... ..XX.... X..X.... X..X.... .X...... .XXXXX..
........ ..XX.... ........ X..X.... ........ XXXX.... .XXXXX..
........ ........ ........ .X.X.... ........ ........ .XXXXX..
........ ........ ........ ..X..... ........ ........ ........
........ ........ ........ ........ ........ ........ ........
)art";

// The codes here are the values of AccentPart, not of the code page, and the art goes into a set
// of its own. The order must match the enumerators: swapping two glyphs would still compile and
// put the wrong mark on letters. A new part needs an enumerator before kAccentParts, or its code
// is out of range in Make.
constexpr std::string_view kAccentArt = R"art(
00 ı     01 ´     02 `     03 ¨     04 `i    05 ¨i
........ ...X.... ..X..... .X..X... .X...... .X.X....
........ ..X..... ...X.... ........ ..X..... ........
.XX..... ........ ........ ........ ........ ........
..X..... ........ ........ ........ ........ ........
..X..... ........ ........ ........ ........ ........
..X..... ........ ........ ........ ........ ........
.XXX.... ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........
)art";

// The next line of `text`, taken off its front.
constexpr std::string_view TakeLine(std::string_view& text) {
  // When no newline is left, `end` is npos and substr takes all the rest, so a last line without a
  // newline is still returned.
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  // npos must be handled apart: npos + 1 wraps to 0, so nothing would be removed and the loop in
  // Draw, which runs until the art is empty, would not end.
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// The next space-separated word of `text`, taken off its front; empty at the
// end.
constexpr std::string_view TakeWord(std::string_view& text) {
  // Skipping leading spaces here means that the number of spaces between words does not matter, so
  // label lines can be padded to stand over their pixels.
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    text = {};
    return {};
  }
  text.remove_prefix(start);
  // Splitting by bytes is sound for the UTF-8 names in the labels: all bytes of a multi-byte
  // character are 0x80 or above, so none is mistaken for a space. The space after the word stays
  // in `text` and is skipped by the next call.
  const std::string_view word = text.substr(0, text.find(' '));
  text.remove_prefix(word.size());
  return word;
}

constexpr bool IsPixelLine(std::string_view line) {
  // A label line cannot pass, because its hex digits are outside the set. A line of spaces alone
  // does pass; Draw skips such a line between bands, and inside a band the check on the width of
  // each glyph row rejects it.
  return !line.empty() && line.find_first_not_of(".X ") == std::string_view::npos;
}

constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Lower-case digits end up here too: a label must say 1A, not 1a.
  throw "a glyph label starts with two hex digits";
}

// Glyphs under construction, with a record of which codes have been claimed. The flag is kept
// apart from the pixels because an all-dark glyph is a proper result, as for the space, and could
// not be told from one that was forgotten.
template <std::size_t N>
struct GlyphSet {
  std::array<Glyph8x8, N> glyphs{};
  std::array<bool, N> made{};

  // Claims `code` and returns its glyph, all dark, for the caller to draw on or assign. A code can
  // be claimed once only, so an entry in two places stops the build instead of one silently
  // replacing the other. To read a glyph made earlier, use `glyphs` directly; that does not check
  // that it was made.
  constexpr Glyph8x8& Make(int code) {
    if (code < 0 || code >= static_cast<int>(N)) throw "glyph code out of range";
    if (made[code]) throw "glyph made twice";
    made[code] = true;
    return glyphs[code];
  }
};

// Parses bands until `art` is empty and lights the pixels in `set`. N follows from the set, so the
// same parser serves the whole font and the small set of accent parts, each with its own range of
// codes.
template <std::size_t N>
constexpr void Draw(std::string_view art, GlyphSet<N>& set) {
  constexpr int kBandWidth = 8;
  while (!art.empty()) {
    std::string_view labels = TakeLine(art);
    // Skips the empty lines between bands, and the one at the start of each art string, which
    // comes from the line break right after the opening of the raw literal.
    if (labels.find_first_not_of(' ') == std::string_view::npos) continue;
    // Catches a band with a ninth pixel line: the eight rows below take exactly their own lines,
    // so a surplus one would arrive here as if it were labels.
    if (IsPixelLine(labels)) throw "a band starts with its label line";
    // Points at the claimed glyphs from left to right, so that each pixel line can be dealt out
    // across them. The pointers stay valid while the band is read, since the set stores its glyphs
    // in a fixed array.
    std::array<Glyph8x8*, kBandWidth> band{};
    int count = 0;
    for (std::string_view code = TakeWord(labels); !code.empty(); code = TakeWord(labels)) {
      // The second TakeWord also does work: it takes the name off the line, so that the loop's
      // next word is a code again. The name only has to be there; it is not compared with the
      // code. The size test comes first, so code[0] and code[1] below exist.
      if (code.size() != 2 || TakeWord(labels).empty()) throw "a label is a code and a name";
      // Must come before the store below, which would otherwise write past the end of `band` at a
      // ninth label.
      if (count == kBandWidth) throw "a band has at most eight glyphs";
      // For the label 5F the digits are 5 and 15, and 5 * 16 + 15 = 95, the index of the
      // underscore.
      band[count++] = &set.Make(HexDigit(code[0]) * 16 + HexDigit(code[1]));
    }
    for (int row = 0; row < kFont8x8Rows; ++row) {
      std::string_view pixels = TakeLine(art);
      if (!IsPixelLine(pixels)) throw "a band has eight pixel lines";
      for (int i = 0; i < count; ++i) {
        const std::string_view glyphRow = TakeWord(pixels);
        // A missing glyph fails here as well: TakeWord then returns an empty word, whose size is
        // 0.
        if (glyphRow.size() != kLastColumn + 1) throw "a glyph row is eight pixels";
        for (int column = 0; column <= kLastColumn; ++column) {
          // Dark pixels need no action, since Make returned a glyph that is all dark.
          if (glyphRow[column] == 'X') SetPixel(*band[i], row, column);
        }
      }
      // Fewer words than labels fail in the loop above; this catches more words than labels.
      if (!TakeWord(pixels).empty()) throw "a pixel line has one row per label";
    }
  }
}

// ---------------------------------------------------------------------------
// Accented letters: a base letter with a mark in rows 0 and 1 above it, for
// the marks that read well touching the letter's top in row 2 or, like the
// diaeresis, keep row 1 dark. The letter i takes its marks on the dotless
// form and has marks of its own, centred on its stem. Circumflex and tilde
// span the whole top of the letter, so those letters are drawn, a row lower.

// The parts of accented letters, numbered as in kAccentArt.
enum AccentPart : int { kDotlessI, kAcute, kGrave, kDiaeresis, kGraveI, kDiaeresisI, kAccentParts };

// One accented letter: the code it gets in the font, the plain letter under it and the AccentPart
// laid on top. `base` is an ASCII character and serves directly as an index into the font, because
// the code page agrees with ASCII for letters.
struct Accented {
  std::uint8_t code;
  char base;
  int mark;
};

// The order of rows is free: no entry builds on another accented letter, only on plain letters and
// marks that are complete by then.
constexpr Accented kAccented[] = {
    {0x81, 'u', kDiaeresis},   // ü
    {0x82, 'e', kAcute},       // é
    {0x84, 'a', kDiaeresis},   // ä
    {0x85, 'a', kGrave},       // à
    {0x89, 'e', kDiaeresis},   // ë
    {0x8A, 'e', kGrave},       // è
    {0x8B, 'i', kDiaeresisI},  // ï
    {0x8D, 'i', kGraveI},      // ì
    {0x94, 'o', kDiaeresis},   // ö
    {0x95, 'o', kGrave},       // ò
    {0x97, 'u', kGrave},       // ù
    {0x98, 'y', kDiaeresis},   // ÿ
    {0xA0, 'a', kAcute},       // á
    {0xA1, 'i', kAcute},       // í
    {0xA2, 'o', kAcute},       // ó
    {0xA3, 'u', kAcute},       // ú
};

// Lays the mark over a copy of the letter, row by row. For é the acute accent gives rows 0 and 1
// as 0x10 and 0x20, where e is dark, and the letter keeps its rows from 2 on: 0x78, 0x84, 0xFC,
// 0x80, 0x78.
constexpr Glyph8x8 AddMark(const Glyph8x8& letter, const Glyph8x8& mark) {
  Glyph8x8 glyph = letter;
  for (int row = 0; row <= kLastRow; ++row) {
    // Tests for a shared pixel only. A mark that touches the letter from the row above passes, and
    // so does one that fits around a pixel of the letter.
    if ((letter[row] & mark[row]) != 0) throw "a mark stays clear of its letter";
    glyph[row] |= mark[row];
  }
  return glyph;
}

// ---------------------------------------------------------------------------
// Box drawing. Each character is told by its four arms, each none, single or
// double; the lines follow from them. A single line runs on row and column
// kSingle through the middle of the cell, a double line as two lines one
// pixel either side of it, in every glyph alike, so that arms meet their
// neighbours' arms exactly at the cell edges.

enum class Line : std::uint8_t { kNone, kSingle, kDouble };

// What DrawBox needs to know of one character: its code and the weight of the line leaving the
// middle towards each edge. Two present arms on the same axis must have the same weight, or
// DrawBox stops the build.
struct Box {
  std::uint8_t code;
  Line up, down, left, right;
};

constexpr Line N = Line::kNone;
constexpr Line S = Line::kSingle;
constexpr Line D = Line::kDouble;

// Here too the order of rows is free, as each glyph is computed from its own row alone.
constexpr Box kBoxes[] = {
    // code  up down left right
    {0xB3, S, S, N, N},  // │
    {0xB4, S, S, S, N},  // ┤
    {0xB5, S, S, D, N},  // ╡
    {0xB6, D, D, S, N},  // ╢
    {0xB7, N, D, S, N},  // ╖
    {0xB8, N, S, D, N},  // ╕
    {0xB9, D, D, D, N},  // ╣
    {0xBA, D, D, N, N},  // ║
    {0xBB, N, D, D, N},  // ╗
    {0xBC, D, N, D, N},  // ╝
    {0xBD, D, N, S, N},  // ╜
    {0xBE, S, N, D, N},  // ╛
    {0xBF, N, S, S, N},  // ┐
    {0xC0, S, N, N, S},  // └
    {0xC1, S, N, S, S},  // ┴
    {0xC2, N, S, S, S},  // ┬
    {0xC3, S, S, N, S},  // ├
    {0xC4, N, N, S, S},  // ─
    {0xC5, S, S, S, S},  // ┼
    {0xC6, S, S, N, D},  // ╞
    {0xC7, D, D, N, S},  // ╟
    {0xC8, D, N, N, D},  // ╚
    {0xC9, N, D, N, D},  // ╔
    {0xCA, D, N, D, D},  // ╩
    {0xCB, N, D, D, D},  // ╦
    {0xCC, D, D, N, D},  // ╠
    {0xCD, N, N, D, D},  // ═
    {0xCE, D, D, D, D},  // ╬
    {0xCF, S, N, D, D},  // ╧
    {0xD0, D, N, S, S},  // ╨
    {0xD1, N, S, D, D},  // ╤
    {0xD2, N, D, S, S},  // ╥
    {0xD3, D, N, N, S},  // ╙
    {0xD4, S, N, N, D},  // ╘
    {0xD5, N, S, N, D},  // ╒
    {0xD6, N, D, N, S},  // ╓
    {0xD7, D, D, S, S},  // ╫
    {0xD8, S, S, D, D},  // ╪
    {0xD9, S, N, S, N},  // ┘
    {0xDA, N, S, N, S},  // ┌
};

// An 8-pixel cell has no exact middle, so the line sits at 3, with three pixels before it and four
// after. A double line lies at 2 and 4 with 3 dark between. All the box geometry derives from this
// number.
constexpr int kSingle = 3;

// The first and last of the lines of one weight; a missing line counts as the
// middle of the cell.
constexpr int FirstLine(Line line) {
  // N and S both give 3; D gives 2 here and 4 in LastLine. For a single line first and last are
  // thus equal, which lets DrawBox treat both weights with the same loops.
  return line == D ? kSingle - 1 : kSingle;
}
constexpr int LastLine(Line line) {
  return line == D ? kSingle + 1 : kSingle;
}

// Both ends are included, as in DrawColumn: from 0 to kLastColumn fills the whole row and reaches
// both neighbours.
constexpr void DrawRow(Glyph8x8& glyph, int row, int from, int to) {
  for (int column = from; column <= to; ++column) SetPixel(glyph, row, column);
}

constexpr void DrawColumn(Glyph8x8& glyph, int column, int from, int to) {
  for (int row = from; row <= to; ++row) SetPixel(glyph, row, column);
}

// Both axes double: the two lines of each arm run to the corners of the 3 × 3
// square between them, and each side of the square without an arm is closed,
// so the outer line turns round the outside and the inner lines round the
// inside.
constexpr void DrawDoubleJunction(Glyph8x8& glyph, const Box& box) {
  constexpr int kNear = kSingle - 1;
  constexpr int kFar = kSingle + 1;
  // `line` is a column for the arms up and down and a row for those left and right. Arms stop at
  // the square's corners and leave its sides open, so that with all four arms, ╬, the inside stays
  // clear and the channels between the lines connect.
  for (const int line : {kNear, kFar}) {
    if (box.up != N) DrawColumn(glyph, line, 0, kNear);
    if (box.down != N) DrawColumn(glyph, line, kFar, kLastRow);
    if (box.left != N) DrawRow(glyph, line, 0, kNear);
    if (box.right != N) DrawRow(glyph, line, kFar, kLastColumn);
  }
  // For ╔ there is no arm up or left, so row 2 is lit from column 2 to 4 and column 2 from row 2
  // to 4. With the arms this gives an outer line along row 2 and column 2 and an inner one that
  // turns at row 4, column 4: rows 2 to 7 are 0x3F, 0x20, 0x2F, 0x28, 0x28, 0x28.
  if (box.up == N) DrawRow(glyph, kNear, kNear, kFar);
  if (box.down == N) DrawRow(glyph, kFar, kNear, kFar);
  if (box.left == N) DrawColumn(glyph, kNear, kNear, kFar);
  if (box.right == N) DrawColumn(glyph, kFar, kNear, kFar);
}

constexpr Glyph8x8 DrawBox(const Box& box) {
  // Must hold before the next step, which lets one arm speak for its whole axis; with two weights
  // the second would be lost.
  if ((box.up != N && box.down != N && box.up != box.down) ||
      (box.left != N && box.right != N && box.left != box.right)) {
    throw "arms on one axis have one weight";
  }
  // Becomes N only when both arms of the axis are missing, as the vertical one is for ─; that axis
  // is then not drawn at all.
  const Line vertical = box.up != N ? box.up : box.down;
  const Line horizontal = box.left != N ? box.left : box.right;
  Glyph8x8 glyph{};
  // Double on both axes needs its own routine: below, each line is one unbroken stroke, while here
  // the strokes must break at the crossing to keep the channels open.
  if (vertical == D && horizontal == D) {
    DrawDoubleJunction(glyph, box);
    return glyph;
  }
  // Otherwise a line without an arm on one side stops there on the crossing
  // lines: at the nearer one if they go on through the cell, at the farther
  // one if they end in it as well, which closes off their ends.
  const bool acrossThrough = box.left != N && box.right != N;
  // From here on at most one axis is double.
  const bool downThrough = box.up != N && box.down != N;
  if (vertical != N) {
    // With no arm up, ╤ has horizontal lines at rows 2 and 4 that go on, so its stem starts at the
    // lower one, row 4, and leaves the gap between them dark. In ╕ they end in the cell, so the
    // stem starts at row 2 and joins both ends.
    const int top =
        box.up != N ? 0 : (acrossThrough ? LastLine(horizontal) : FirstLine(horizontal));
    // The mirror image, with first and last exchanged: the stem of ╧ ends at row 2, and that of ╛
    // goes on to row 4.
    const int bottom =
        box.down != N ? kLastRow : (acrossThrough ? FirstLine(horizontal) : LastLine(horizontal));
    // The step of 2 gives columns 2 and 4 for a double line, passing over the dark middle, and a
    // single pass at column 3 for a single one.
    for (int column = FirstLine(vertical); column <= LastLine(vertical); column += 2) {
      DrawColumn(glyph, column, top, bottom);
    }
  }
  if (horizontal != N) {
    // The same choice turned by a quarter. In ╢ the double vertical goes on, so the arm from the
    // left stops at column 2; in ╖ it ends in the cell, so the arm runs to column 4 and covers the
    // tops of both lines.
    const int left = box.left != N ? 0 : (downThrough ? LastLine(vertical) : FirstLine(vertical));
    const int right =
        box.right != N ? kLastColumn : (downThrough ? FirstLine(vertical) : LastLine(vertical));
    for (int row = FirstLine(horizontal); row <= LastLine(horizontal); row += 2) {
      DrawRow(glyph, row, left, right);
    }
  }
  return glyph;
}

// ---------------------------------------------------------------------------
// Shades and blocks, from a rule per pixel.

template <typename Lit>
constexpr Glyph8x8 Fill(Lit lit) {
  Glyph8x8 glyph{};
  for (int row = 0; row <= kLastRow; ++row) {
    for (int column = 0; column <= kLastColumn; ++column) {
      if (lit(row, column)) SetPixel(glyph, row, column);
    }
  }
  return glyph;
}

constexpr Glyph8x8 Inverse(const Glyph8x8& glyph) {
  Glyph8x8 inverse{};
  // ~ works on an int after promotion and sets the higher bits as well; the cast keeps the eight
  // that belong to the row. 0x18 becomes 0xE7.
  for (int row = 0; row <= kLastRow; ++row) inverse[row] = static_cast<std::uint8_t>(~glyph[row]);
  return inverse;
}

// Light shade: one pixel in four, the rows staggered by two.
constexpr bool LightShade(int row, int column) {
  // Even rows light columns 0 and 4, which is 0x88, and odd rows columns 2 and 6, which is 0x22.
  // The pattern repeats every four columns and two rows, both divisors of 8, so adjoining cells
  // show no seam.
  return column % 4 == (row % 2) * 2;
}

// Being consteval, it cannot be called at run time, so none of the throws it can reach survives
// into the program: either the whole table is built or the compilation stops.
consteval Font8x8Table BuildFont() {
  GlyphSet<kFont8x8Glyphs> font;
  // Comes first because the inverses and accented letters below copy from these glyphs. Reading
  // one too early would give an all-dark glyph without any error, as reading `glyphs` does not
  // look at `made`.
  for (const std::string_view art : {kSymbolArt, kAsciiArt, kLatinArt, kGreekAndMathsArt}) {
    Draw(art, font);
  }
  GlyphSet<kAccentParts> marks;
  Draw(kAccentArt, marks);

  // Claiming these is enough, as a new glyph is dark. Without the claim the check at the end would
  // report them as forgotten.
  for (const int blank : {0x00, 0x20, 0xFF}) font.Make(blank);
  font.Make(0x08) = Inverse(font.glyphs[0x07]);  // ◘
  font.Make(0x0A) = Inverse(font.glyphs[0x09]);  // ◙

  for (const Accented& letter : kAccented) {
    // The font's own i would keep its dot, and AddMark would not object: the dot in column 2 lies
    // between the two points of ï in columns 1 and 3, and row 0 would turn into a bar of three
    // pixels.
    const Glyph8x8& base = letter.base == 'i'
                               ? marks.glyphs[kDotlessI]
                               : font.glyphs[static_cast<unsigned char>(letter.base)];
    font.Make(letter.code) = AddMark(base, marks.glyphs[letter.mark]);
  }

  for (const Box& box : kBoxes) font.Make(box.code) = DrawBox(box);

  font.Make(0xB0) = Fill(LightShade);                                                   // ░
  // A chessboard, half of the pixels lit: 0xAA on even rows and 0x55 on odd ones. With the shades
  // before and after it, a quarter, a half and three quarters of the cell are lit.
  font.Make(0xB1) = Fill([](int row, int column) { return (row + column) % 2 == 0; });  // ▒
  font.Make(0xB2) = Inverse(Fill(LightShade));                                          // ▓
  font.Make(0xDB) = Fill([](int, int) { return true; });                                // █
  // The four half blocks split the cell at 4, so ▄ and ▀, like ▌ and ▐, fill it together without
  // overlap or gap.
  font.Make(0xDC) = Fill([](int row, int) { return row >= 4; });                        // ▄
  font.Make(0xDD) = Fill([](int, int column) { return column < 4; });                   // ▌
  font.Make(0xDE) = Fill([](int, int column) { return column >= 4; });                  // ▐
  font.Make(0xDF) = Fill([](int row, int) { return row < 4; });                         // ▀

  // Make ensures that no code is made twice, and this that none is missing. It shows only that a
  // code was claimed, not that pixels were lit, so a glyph left dark by mistake would pass.
  for (const bool made : font.made) {
    if (!made) throw "every code has a glyph";
  }
  return font.glyphs;
}

// The table is a constant, ready before any code of the program runs, so initialisers of other
// globals can use Font8x8() too.
constexpr Font8x8Table kFont = BuildFont();

}  // namespace

// The reference is to static storage: it stays valid for the whole run, the caller does not own
// it, and every call returns the same table.
const Font8x8Table& Font8x8() {
  return kFont;
}

}  // namespace zuvuza

// Text to number: decimal notation with blanks passed over anywhere, based
// notation after an ampersand, and the type marks that may follow either.
#pragma once

namespace zuvuza {

class TextValue;

// Decimal (with blanks passed over anywhere, E or D exponent) or based
// notation (&H, &O, &); a type mark after the number must fit it (error 13);
// a value out of range raises error 6.
double TextToNumber(const TextValue& text);

}  // namespace zuvuza

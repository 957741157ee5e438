#pragma once
// The rules of a row of digits as the converter reads it, in one place:
// the converter, the window's colouring and the language server's take
// them from here, so that what is shown good is what converts.

// What a byte of a row is.
enum class ERowByte
{
    digit,      // of the row's base, in either case
    blank,      // white space of the C locale
    end,        // a ';' comment, or a NUL past which nothing is read
    unexpected, // a byte no row may hold
};

// For rows of base 16, or of base 2 (any other base).
inline ERowByte RowByteClass(char c, int nBase)
{
    if (c == ';' || c == '\0')
        return ERowByte::end;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
        return ERowByte::blank;
    if (nBase != 16)
        return c == '0' || c == '1' ? ERowByte::digit : ERowByte::unexpected;
    const char cUpper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return (cUpper >= '0' && cUpper <= '9') || (cUpper >= 'A' && cUpper <= 'F') ? ERowByte::digit
                                                                                 : ERowByte::unexpected;
}

// The value of a digit byte.
inline unsigned RowDigitValue(char c)
{
    const char cUpper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return cUpper <= '9' ? static_cast<unsigned>(cUpper - '0') : static_cast<unsigned>(cUpper - 'A' + 10);
}

// The digits of one word: 4 of base 16, 16 of base 2.
inline int RowDigitsOf(int nBase)
{
    return nBase == 16 ? 4 : 16;
}

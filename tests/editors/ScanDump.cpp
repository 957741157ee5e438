// Reads lines from standard input and prints, for each, one class letter per
// byte as the line scanner sees it, so that another colouring of the same
// lines can be compared with the assembler's: o opcode, t trap alias,
// d directive, r register, n number, s string, l label, p comma, c comment,
// x bad word or character, . nothing (white space).
#include "reader/LineScanner.h"

#include <iostream>
#include <string>
#include <vector>

namespace
{
char LetterOf(ETokenClass eClass)
{
    switch (eClass)
    {
    case ETokenClass::opcode: return 'o';
    case ETokenClass::trapAlias: return 't';
    case ETokenClass::directive: return 'd';
    case ETokenClass::registerName: return 'r';
    case ETokenClass::number: return 'n';
    case ETokenClass::string: return 's';
    case ETokenClass::label: return 'l';
    case ETokenClass::punctuation: return 'p';
    case ETokenClass::comment: return 'c';
    case ETokenClass::bad: return 'x';
    }
    return '?';
}
} // namespace

int main()
{
    std::string line;
    std::vector<SLineToken> tokens;
    while (std::getline(std::cin, line))
    {
        ScanLine(line.data(), line.size(), tokens);
        std::string classes(line.size(), '.');
        for (const SLineToken& token : tokens)
            classes.replace(token.nStart, token.nLength, token.nLength, LetterOf(token.eClass));
        std::cout << classes << '\n';
    }
    return 0;
}

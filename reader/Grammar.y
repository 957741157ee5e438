%{
// The LC-3 assembly grammar. Actions stay thin: they hand statements on and
// check operand ranges; every error alternative reports and parsing goes on.
#include "Parser.h"

#include "Scanner.h"
#include "TextReader.h"
#include "assembler/StatementKind.h"
#include "sink/MessageSink.h"

#define YYSTYPE ParseValue
#define YYSTYPE_IS_DECLARED 1
// The statement list is left-recursive, so a parse never gets near this.
#define YYINITSTACKSIZE 500
#define YYMAXDEPTH 500

namespace
{
int yylex(ParseValue* pValue, CScanner& scanner)
{
    return scanner.NextToken(*pValue);
}

// The parser's own notice of a syntax error: the error alternatives below
// report instead.
void yyerror(CScanner&, const char*)
{
}

// Whether the input ended because a read failed or a word was too long:
// the statement it cut short draws no error of its own, as the read
// failure is the one message for it.
bool InputCut(const CScanner& scanner)
{
    return scanner.TokenTooLong() || (scanner.Reader() != nullptr && scanner.Reader()->Failed());
}

void Report(CScanner& scanner, const char* pszFormat)
{
    if (!InputCut(scanner))
        ReportMessage(scanner.CurrentLine(), pszFormat, scanner.TokenText());
}

const char* Text(const ParseValue& value)
{
    return value.text ? value.text->szText : "";
}

std::size_t TextLength(const ParseValue& value)
{
    return value.text ? value.text->nLength : 0;
}

void CheckTextLength(CScanner& scanner, const ParseValue& value, const char* pszFormat)
{
    if (value.text && value.text->nFullLength > CTokenText::kMaxLength)
        ReportMessage(scanner.CurrentLine(), pszFormat,
                      static_cast<int>(CTokenText::kMaxLength));
}

void Emit(CScanner& scanner, const ParseValue* pLabel, const ParseValue& statement)
{
    const char* pszLabel = pLabel && pLabel->text ? pLabel->text->szText : nullptr;
    EmitStatement(pszLabel, statement.kind, statement.operand1, statement.operand2,
                  statement.operand3, statement.operand4, Text(statement),
                  TextLength(statement), scanner.CurrentLine());
}

ParseValue Statement(int nKind, int nOperand1, int nOperand2, int nOperand3, int nOperand4,
                     const CTokenText* pText = nullptr)
{
    ParseValue value;
    value.kind = nKind;
    value.operand1 = nOperand1;
    value.operand2 = nOperand2;
    value.operand3 = nOperand3;
    value.operand4 = nOperand4;
    value.text = pText;
    return value;
}

// The value of a symbol built from an error alternative.
ParseValue ErrorValue()
{
    return ParseValue();
}
} // namespace

bool CheckRange(CScanner& scanner, int nValue, int nLow, int nHigh, const char* pszFormat)
{
    if (nValue >= nLow && nValue <= nHigh)
        return true;
    ReportMessage(scanner.CurrentLine(), pszFormat, nValue);
    return false;
}
%}

%pure-parser
%parse-param { CScanner& scanner }
%lex-param { CScanner& scanner }
%expect 0

/* Token codes 257-291, in this order. */
%token NUMBER STRING REGISTER
%token ADD AND BR NOP JSR JMP JSRR RESERVED LD LDI LDR LEA NOT RET RTI ST STI STR TRAP
%token GETC OUT PUTS IN PUTSP HALT
%token ORIG END FILL BLKW STRINGZ
%token LABEL BADWORD

%start program

%%

program
    : header statement_list trailer
        { YYACCEPT; }
    ;

statement_list
    : statement_list labeled_statement
    | /* empty */
    ;

labeled_statement
    : label statement
        { Emit(scanner, &$1, $2); }
    | statement
        { Emit(scanner, nullptr, $1); }
    ;

header
    : ORIG value16
        { EmitStatement(nullptr, ORIG, $2.number & 0xFFFF, 0, 0, 0, nullptr, 0,
                        scanner.CurrentLine()); }
    | error
        { Report(scanner, "Expected .ORIG, but found '%s' instead"); }
    ;

trailer
    : END
    | error
        { if (!InputCut(scanner)) ReportMessage(scanner.CurrentLine(), "Expected .END at end of file"); }
    ;

statement
    : operate_opcode register_operand separator register_operand separator register_or_imm5
        { $$ = Statement($1.kind, $2.number, $4.number, $6.number, $6.operand4); }
    | branch_opcode label_or_offset9
        { $$ = Statement(BR, $2.number, 0, 0, $1.number, $2.text); }
    | JSR label_or_offset11
        { $$ = Statement(JSR, $2.number, 0, 0, 0, $2.text); }
    | NOP
        { $$ = Statement(BR, 0, 0, 0, 0); }
    | jump_opcode register_operand
        { $$ = Statement($1.kind, $2.number, 0, 0, 0); }
    | pc_relative_opcode register_operand separator label_or_offset9
        { $$ = Statement($1.kind, $2.number, $4.number, 0, 0, $4.text); }
    | base_offset_opcode register_operand separator register_operand separator offset6
        { $$ = Statement($1.kind, $2.number, $4.number, $6.number, 0); }
    | NOT register_operand separator register_operand
        { $$ = Statement(NOT, $2.number, $4.number, 0, 0); }
    | RET
        { $$ = Statement(JMP, 7, 0, 0, 0); }
    | RTI
        { $$ = Statement(RTI, 0, 0, 0, 0); }
    | TRAP trap_vector
        { $$ = Statement(TRAP, $2.number, 0, 0, 0); }
    | trap_alias
        { $$ = Statement(TRAP, $1.number, 0, 0, 0); }
    | FILL label_or_value16
        { $$ = Statement(FILL, $2.number, 0, 0, 0, $2.text); }
    | BLKW value16 separator optional_value16
        { $$ = Statement(BLKW, $2.number & 0xFFFF, $4.number & 0xFFFF, 0, 0); }
    | STRINGZ string_operand
        { $$ = Statement(STRINGZ, 0, 0, 0, 0, $2.text); }
    | error
        { Report(scanner, "Unrecognized opcode or syntax error at or before '%s'");
          $$ = ErrorValue(); }
    ;

register_operand
    : REGISTER
        { CheckRange(scanner, $1.number, 0, 7, "Register %d does not exist"); }
    | error
        { Report(scanner, "Expected register operand, but found '%s' instead");
          $$ = ErrorValue(); }
    ;

branch_opcode
    : BR                { $$.kind = BR; }
    ;

operate_opcode
    : ADD               { $$.kind = ADD; }
    | AND               { $$.kind = AND; }
    ;

jump_opcode
    : JMP               { $$.kind = JMP; }
    | JSRR              { $$.kind = JSRR; }
    ;

pc_relative_opcode
    : LD                { $$.kind = LD; }
    | LDI               { $$.kind = LDI; }
    | LEA               { $$.kind = LEA; }
    | ST                { $$.kind = ST; }
    | STI               { $$.kind = STI; }
    ;

base_offset_opcode
    : LDR               { $$.kind = LDR; }
    | STR               { $$.kind = STR; }
    ;

trap_alias
    : GETC              { $$.number = 0x20; }
    | OUT               { $$.number = 0x21; }
    | PUTS              { $$.number = 0x22; }
    | IN                { $$.number = 0x23; }
    | PUTSP             { $$.number = 0x24; }
    | HALT              { $$.number = 0x25; }
    ;

separator
    : ','
    | /* empty */
    ;

register_or_imm5
    : NUMBER
        { CheckRange(scanner, $1.number, -16, 15,
                     "%d can not be represented as a signed number in 5 bits");
          $$.operand4 = 1; }
    | REGISTER
        { CheckRange(scanner, $1.number, 0, 7, "Register %d does not exist");
          $$.operand4 = 0; }
    | error
        { Report(scanner, "Expected register or immediate value, but found '%s' instead");
          $$ = ErrorValue(); }
    ;

offset6
    : NUMBER
        { CheckRange(scanner, $1.number, -32, 31,
                     "%d can not be represented as a signed number in 6 bits"); }
    | error
        { Report(scanner, "Expected 6 bit signed number, but found '%s' instead");
          $$ = ErrorValue(); }
    ;

label_or_offset9
    : label
    | NUMBER
        { CheckRange(scanner, $1.number, -256, 255,
                     "%d can not be represented as a signed number in 9 bits");
          $$.text = nullptr; }
    | error
        { Report(scanner, "Expected label or 9 bit signed PC offset, but found '%s' instead");
          $$ = ErrorValue(); }
    ;

label_or_offset11
    : label
    | NUMBER
        { CheckRange(scanner, $1.number, -1024, 1023,
                     "%d can not be represented as a signed number in 11 bits");
          $$.text = nullptr; }
    | error
        { Report(scanner, "Expected label or 11 bit signed PC offset, but found '%s' instead");
          $$ = ErrorValue(); }
    ;

trap_vector
    : NUMBER
        { CheckRange(scanner, $1.number, 0, 255,
                     "%d can not be represented as an 8 bit trap vector"); }
    | error
        { Report(scanner, "Expected 8 bit non-negative trap vector, but found '%s' instead");
          $$ = ErrorValue(); }
    ;

label_or_value16
    : label
    | NUMBER
        { CheckRange(scanner, $1.number, -32768, 65535,
                     "%d can not be represented as an unsigned number in 16 bits");
          $$.text = nullptr; }
    | error
        { Report(scanner, "Expected label or 16 bit value, but found '%s' instead");
          $$ = ErrorValue(); }
    ;

label
    : LABEL
        { CheckTextLength(scanner, $1, "Label exceeds maximum length of %d characters");
          $$.number = 0;
          $$.text = scanner.KeepText($1.text); }
    | BADWORD
        { Report(scanner, "Invalid label '%s'");
          $$ = ErrorValue(); }
    ;

value16
    : NUMBER
        { CheckRange(scanner, $1.number, -32768, 65535,
                     "%d can not be represented as an unsigned number in 16 bits"); }
    | error
        { Report(scanner, "Expected 16 bit value, but found '%s' instead");
          $$ = ErrorValue(); }
    ;

optional_value16
    : NUMBER
        { CheckRange(scanner, $1.number, -32768, 65535,
                     "%d can not be represented as an unsigned number in 16 bits"); }
    | /* empty */
        { $$ = ParseValue(); }
    ;

string_operand
    : STRING
        { CheckTextLength(scanner, $1, "String exceeds maximum length of %d characters");
          $$.text = scanner.KeepText($1.text); }
    | error
        { Report(scanner, "Expected string constant, but found '%s' instead");
          $$ = ErrorValue(); }
    ;

%%

// The opcodes' and directives' token codes are the assembler's statement kinds.
static_assert(ADD == KIND_ADD && AND == KIND_AND && BR == KIND_BR && JSR == KIND_JSR &&
              JMP == KIND_JMP && JSRR == KIND_JSRR && LD == KIND_LD && LDI == KIND_LDI &&
              LDR == KIND_LDR && LEA == KIND_LEA && NOT == KIND_NOT && RTI == KIND_RTI &&
              ST == KIND_ST && STI == KIND_STI && STR == KIND_STR && TRAP == KIND_TRAP &&
              ORIG == KIND_ORIG && FILL == KIND_FILL && BLKW == KIND_BLKW &&
              STRINGZ == KIND_STRINGZ && BADWORD == 291,
              "token codes and statement kinds differ");

int ParseProgram(CScanner& scanner)
{
    return yyparse(scanner);
}

; Every statement kind, in the forms the listing tells apart.
        .ORIG x3000
START   ADD R1, R2, #-1
        ADD R3, R3, R4
        AND R5, R6, #15
        AND R7, R0, R1
        NOT R1, R2
        BRnzp START
        BRz #-3
        BRn NEXT
NEXT    NOP
        JSR SUB
        JSR #1
        JSRR R3
        JMP R2

        LD R2, DATA
        LDI R3, #2
        LEA R0, MSG
        ST R4, DATA
        STI R5, #-17
        LDR R1, R2, #-1
        STR R6, R5, #31
; traps, by number and by alias
        TRAP x21
        GETC
        OUT
        PUTS
        IN
        PUTSP
        HALT
SUB     RTI
        RET
DATA    .FILL x1234
PTR     .FILL DATA
        .FILL #-1
EMPTY   .BLKW #0
BUF     .BLKW #2 x41
MSG     .STRINGZ "A\n"
a_very_long_label_name_here .FILL #0
Alone
        HALT
        .END

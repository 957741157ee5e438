; One of every statement kind, with labels on some of them.
        .ORIG x3000
START   ADD R1, R2, R3
        ADD R1 R2 #-16
        AND R0, R0, x0F
        BR START
        BRn START
        BRzp NEXT
NEXT:   BRnzp START
        NOP
        JSR FAR
        JMP R7
        JSRR R2
        LD R0, DATA
        LDI R1, DATA
        LDR R2, R3, #-32
        LEA R4, TEXT
        NOT R5, R6
        RET
        RTI
        ST R0, DATA
        STI R1, DATA
        STR R2, R3, #31
        TRAP x25
        GETC
        OUT
        PUTC
        PUTS
        IN
        PUTSP
        HALT
DATA    .FILL b1010
        .FILL $-41
        .FILL %-101
        .FILL 0x7FFF
        .BLKW 3
        .BLKW #0
TEXT    .STRINGZ "tab\t quote\" back\\ nl\n"
FAR     .STRINGZ ""
        .END

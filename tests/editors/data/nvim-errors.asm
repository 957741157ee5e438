; Sums the words of a table into SUM, with two mistakes for the
; diagnostics to show: an immediate too big and a register that does
; not exist.
        .ORIG x3000
        LEA   R1, TABLE
        AND   R0, R0, #0
        ADD   R2, R2, #16     ; too big for imm5
LOOP    LDR   R3, R1, #0
        ADD   R0, R0, R3
        ADD   R1, R1, #1
        ADD   R2, R9, #-1     ; no register 9
        BRp   LOOP
        ST    R0, SUM
        HALT
TABLE   .FILL #3
        .FILL #4
SUM     .BLKW 1
        .END

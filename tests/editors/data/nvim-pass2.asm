; Sums the words of a table, but stores the sum to a label that is
; never defined: a mistake the second pass finds.
        .ORIG x3000
        LEA   R1, TABLE
        AND   R0, R0, #0
        ADD   R2, R2, #2      ; two words
LOOP    LDR   R3, R1, #0
        ADD   R0, R0, R3
        ADD   R1, R1, #1
        ADD   R2, R2, #-1
        BRp   LOOP
        ST    R0, TOTAL
        HALT
TABLE   .FILL #3
        .FILL #4
SUM     .BLKW 1
        .END

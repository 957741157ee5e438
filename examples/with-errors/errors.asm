; Counts the set bits of the word at VALUE into R2, with mistakes for the
; message list to show: an immediate out of range and a register that does
; not exist (pass 1), and a label never defined (pass 2, once those are
; mended).
        .ORIG x3000
        LD    R1, VALUE       ; the word to count
        AND   R2, R2, #0      ; the count
        ADD   R3, R3, #20     ; 16 bits to look at (too big for imm5)
LOOP    ADD   R1, R1, #0
        BRzp  SKIP
        ADD   R2, R2, #1
SKIP    ADD   R1, R1, R1      ; next bit into the sign
        ADD   R3, R8, #-1
        BRp   LOOPS
        ST    R2, COUNT
        HALT
VALUE   .FILL xBEEF
COUNT   .BLKW 1
        .END

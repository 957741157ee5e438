; Measures a zero-terminated string with a subroutine and stores its length.
        .ORIG x3000
        LEA R0, TEXT
        JSR STRLEN
        ST  R1, LENGTH
        HALT

; R0: address of the string. Returns its length in R1.
STRLEN  AND R1, R1, #0
        ADD R2, R0, #0
NEXT    LDR R3, R2, #0
        BRz DONE
        ADD R1, R1, #1
        ADD R2, R2, #1
        BR  NEXT
DONE    RET

LENGTH  .BLKW 1
TABLE   .BLKW 3, xFFFF
TEXT    .STRINGZ "quorvel\t\"LC-3\""
        .END

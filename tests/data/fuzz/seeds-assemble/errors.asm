// Statements that draw messages, to start the fuzzer on the error paths.
        .ORIG x3000
        ADD R8, R1, #16
        LD R0, NOWHERE
        BRpz LOOP
LOOP:ADD R1, R1, R1
12abc #x10 0b101 -x10 R-1 .foo lbl:: ? # :
        .FILL x10000
        .STRINGZ "unterminated
DUP     HALT
DUP     HALT
        TRAP x100
        .BLKW #-1
        .END

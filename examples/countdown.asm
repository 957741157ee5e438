; Counts down from 9 to 0, printing each digit, then a line feed.
        .ORIG x3000
        LD  R1, NINE        ; the counter
        LD  R2, ASCII0
LOOP    ADD R0, R1, R2      ; the digit's character
        OUT
        ADD R1, R1, #-1
        BRzp LOOP
        LD  R0, NEWLINE
        OUT
        HALT
NINE    .FILL #9
ASCII0  .FILL x30
NEWLINE .FILL x0A
        .END
